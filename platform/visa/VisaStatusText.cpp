/*
 * Maps a VISA status code to a fixed English description by searching a constant table. The texts
 * are literals with static storage, so a returned pointer stays valid for the life of the program
 * and must not be freed. Nothing here is modified at run time, so lookups from several threads
 * need no lock.
 */
#include "platform/visa/VisaStatusText.h"

namespace plat {
namespace {

// Pairs one status code with its text; the code is the search key, and the text does not take part
// in the lookup.
struct StatusText {
    ViStatus status;
    const char* text;
};

// Each text begins with the symbolic name of its own code, so keep the two in step when adding or
// changing an entry. Adjacent literals are joined into one string, so a split text needs its space
// at the end of the first piece. Keep each code unique: the search stops at the first match, and a
// later duplicate would never be returned.
constexpr StatusText kTexts[] = {
    {VI_SUCCESS, "VI_SUCCESS: Operation completed successfully."},
    {VI_SUCCESS_TERM_CHAR, "VI_SUCCESS_TERM_CHAR: The specified termination character was read."},
    {VI_SUCCESS_MAX_CNT, "VI_SUCCESS_MAX_CNT: The number of bytes read is equal to the input count; "
                         "the rest of the message is left for the next read."},
    {VI_WARN_NULL_OBJECT, "VI_WARN_NULL_OBJECT: The specified object reference is uninitialized."},
    {VI_WARN_UNKNOWN_STATUS, "VI_WARN_UNKNOWN_STATUS: The status code passed to the operation "
                             "could not be interpreted."},
    {VI_ERROR_SYSTEM_ERROR, "VI_ERROR_SYSTEM_ERROR: Unknown system error (miscellaneous error)."},
    {VI_ERROR_INV_OBJECT, "VI_ERROR_INV_OBJECT: The given session or object reference is invalid."},
    {VI_ERROR_INV_EXPR, "VI_ERROR_INV_EXPR: Invalid expression specified for search "
                        "(attribute expressions are not supported)."},
    {VI_ERROR_RSRC_NFOUND, "VI_ERROR_RSRC_NFOUND: Insufficient location information or the "
                           "requested device or resource is not present in the system "
                           "(or its frame server cannot be reached)."},
    {VI_ERROR_INV_RSRC_NAME, "VI_ERROR_INV_RSRC_NAME: Invalid resource reference specified. "
                             "Parsing error."},
    {VI_ERROR_INV_ACC_MODE, "VI_ERROR_INV_ACC_MODE: Invalid access mode."},
    {VI_ERROR_TMO, "VI_ERROR_TMO: Timeout expired before operation completed."},
    {VI_ERROR_NSUP_ATTR, "VI_ERROR_NSUP_ATTR: The specified attribute is not defined or not "
                         "supported by the referenced session."},
    {VI_ERROR_NSUP_ATTR_STATE, "VI_ERROR_NSUP_ATTR_STATE: The specified state of the attribute "
                               "is not valid, or is not supported as defined by the session."},
    {VI_ERROR_ATTR_READONLY, "VI_ERROR_ATTR_READONLY: The specified attribute is read-only."},
    {VI_ERROR_INV_SETUP, "VI_ERROR_INV_SETUP: Unable to start operation because setup is "
                         "invalid (check OstraPlatform.ini)."},
    {VI_ERROR_ALLOC, "VI_ERROR_ALLOC: Insufficient system resources to perform necessary memory "
                     "allocation."},
    {VI_ERROR_IO, "VI_ERROR_IO: Could not perform operation because of I/O error."},
    {VI_ERROR_NSUP_OPER, "VI_ERROR_NSUP_OPER: The given session or object reference does not "
                         "support this operation."},
    {VI_ERROR_USER_BUF, "VI_ERROR_USER_BUF: A specified user buffer is not valid or cannot be "
                        "accessed for the required size."},
    {VI_ERROR_RSRC_BUSY, "VI_ERROR_RSRC_BUSY: The resource is valid, but VISA cannot currently "
                         "access it."},
    {VI_ERROR_INV_PARAMETER, "VI_ERROR_INV_PARAMETER: The value of some parameter is invalid."},
    {VI_ERROR_CONN_LOST, "VI_ERROR_CONN_LOST: The connection for the given session has been lost."},
};

}  // namespace

// Scans from the top and returns null for a code that is not in the table, so callers must check
// before using the result as a string. A status newly returned by the layer needs an entry above,
// or it ends up here as null.
const char* VisaStatusText(ViStatus status) {
    for (const StatusText& entry : kTexts) {
        if (entry.status == status)
            return entry.text;
    }
    return nullptr;
}

}  // namespace plat
