/*
 * Keeps the process-wide default limits behind a mutex, so workers copy a whole set while the
 * settings replace it.
 */
#include "net/TransferLimits.h"

#include <mutex>

namespace
{
std::mutex GLock;
TTransferLimits GLimits;
} // namespace

TTransferLimits DefaultTransferLimits()
{
    const std::lock_guard guard(GLock);
    return GLimits;
}

void SetDefaultTransferLimits(const TTransferLimits& limits)
{
    const std::lock_guard guard(GLock);
    GLimits = limits;
}
