/*
 * Builds a TTransferError from its parts; RetryAfterSeconds stays at zero.
 */
#include "net/TransferError.h"

TTransferError MakeTransferError(ETransferError kind, const QString& text, int httpStatus, int curlCode)
{
    TTransferError error;
    error.Kind = kind;
    error.HttpStatus = httpStatus;
    error.CurlCode = curlCode;
    error.Text = text;
    return error;
}
