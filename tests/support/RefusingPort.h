#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>

// A loopback port that is bound but not listening: connections to it are refused.
class TRefusingPort final
{
public:
    TRefusingPort()
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            FPort = ntohs(address.sin_port);
    }
    ~TRefusingPort() { ::close(FSocket); }
    Q_DISABLE_COPY_MOVE(TRefusingPort)

    // 0 when no port could be bound.
    int Port() const { return FPort; }
    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }

private:
    const int FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    int FPort = 0;
};
