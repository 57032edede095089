#pragma once

#include <QNetworkProxy>

#include "net/TransferProxy.h"

// The same proxy for Qt's own network users: the preview's browser engine fetches the
// streams it can play itself, outside TTransfer, and takes Qt's application proxy.
QNetworkProxy NetworkProxyOf(const TTransferProxy& proxy);
// Sets Qt's application proxy (or its use of the system's settings) to proxy.
void ApplyNetworkProxy(const TTransferProxy& proxy);
