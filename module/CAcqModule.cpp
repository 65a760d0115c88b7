/*
 * Carries the text and binary traffic between the program and one acquisition module over VISA,
 * and keeps a transcript of the text part. Commands go through Write; replies come through the raw
 * Read, on which the text and number overloads are built. TargetModule must come first, since the
 * traffic uses its device session and the extra FDC sessions reuse its resource name. VISA
 * statuses are judged in AssertViSuccess, so callers have no error path of their own.
 */
#include "module/CAcqModule.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/core/GblAppSwError.h"
#include "module/CciBrinVISASupport.h"
#include "module/ModuleReplies.h"
#include "platform/os/MessageBoxHook.h"

namespace {

// A text reply is read in pieces while the buffer fills before the reply's line feed; past this
// size the module is taken to be talking nonsense.
constexpr size_t kMaxReplyLength = 1u << 20;

// The second and third codes mean a read ended at the termination character or at the requested
// count. VISA's other positive codes, warnings among them, count as failures here.
bool IsViSuccess(ViStatus status) {
    return status == VI_SUCCESS || status == VI_SUCCESS_TERM_CHAR || status == VI_SUCCESS_MAX_CNT;
}

}  // namespace

// The log is enabled only after frame and slot have given its name, so commands sent before that
// are not in the transcript. Write is virtual, but during construction this class's version runs,
// even for a derived module.
CAcqModule::CAcqModule(const char* resourceName, InstrumentType type) : m_instType(type) {
    TargetModule(resourceName);
    CString logName;
    logName.Format("PVALog%dSlot%d.txt", GetFrameNumber(), GetSlotNumber());
    LogOpen(logName);
    LogEnable(1);
    Write("*CLS");
    m_isVisaStub = IsVisaStubResponse();
    InitProbeChannels();
}

// The device session closes last because AssertViSuccess uses it to describe a failed status,
// including one from closing the others.
CAcqModule::~CAcqModule() {
    UnlockSessions();
    CloseSession(m_fdcSession, m_fdcOpen,
                 "CAcqModule::~CAcqModule: fdc session CciBrinVISASupport::viClose() failure ");
    CloseSession(m_sfdcSession, m_sfdcOpen,
                 "CAcqModule::~CAcqModule: sfdc session CciBrinVISASupport::viClose() failure ");
    CloseSession(m_devSession, m_devOpen,
                 "CAcqModule::~CAcqModule: device session CciBrinVISASupport::viClose() failure ");
    m_readBuf.reset();
    LogClose();
}

void CAcqModule::CloseSession(ViSession& session, int& isOpen, const char* message) {
    if (!isOpen)
        return;
    // Cleared before the close, so a repeated call does nothing even if viClose fails.
    isOpen = 0;
    AssertViSuccess(CciBrinVISASupport::viClose(session), message);
}

// The resource name doubles as the mark of being connected: it is stored only once the device
// session is open and its time-out set.
void CAcqModule::TargetModule(const char* resourceName) {
    if (!resourceName)
        GBL_APP_SW_ERROR("CAcqModule::TargetModule: NULL target module.");
    if (!m_resourceName.IsEmpty())
        GBL_APP_SW_ERROR("CAcqModule::TargetModule: already connected.");
    if (!m_readBuf)
        m_readBuf = std::make_unique<BYTE[]>(kReadBufSize);
    AssertViSuccess(CciBrinVISASupport::RMSession(&m_rmSession),
                    "CAcqModule::TargetModule: CciBrinVISASupport::RMSession() failure ");
    AssertViSuccess(CciBrinVISASupport::viOpen(m_rmSession, resourceName, VI_NO_LOCK, 0, &m_devSession),
                    "CAcqModule::TargetModule: device CciBrinVISASupport::viOpen failure ");
    m_devOpen = 1;
    AssertViSuccess(viSetAttribute(m_devSession, VI_ATTR_TMO_VALUE, kDeviceTimeoutMs),
                    "CAcqModule::TargetModule: set device Timeout failure ");
    m_resourceName = resourceName;
    LockSessions();
}

void CAcqModule::CreateFDC(ViUInt32 channel, ViUInt32 mode, ViUInt32 timeoutMs) {
    OpenExtraSession(m_fdcSession, m_fdcOpen, channel, mode, timeoutMs, "CreateFDC", "fdc");
}

void CAcqModule::CreateSFDC(ViUInt32 channel, ViUInt32 mode, ViUInt32 timeoutMs) {
    OpenExtraSession(m_sfdcSession, m_sfdcOpen, channel, mode, timeoutMs, "CreateSFDC", "sfdc");
}

// Does nothing when the session is already open, so a second CreateFDC with another channel, mode
// or time-out keeps the first one's settings.
void CAcqModule::OpenExtraSession(ViSession& session, int& isOpen, ViUInt32 channel, ViUInt32 mode,
                                  ViUInt32 timeoutMs, const char* op, const char* name) {
    if (isOpen)
        return;
    auto message = [op](const char* what) {
        CString text;
        text.Format("CAcqModule::%s: %s", op, what);
        return text;
    };
    UnlockSessions();
    CString openFailure;
    openFailure.Format("CAcqModule::%s: %s CciBrinVISASupport::viOpen failure ", op, name);
    AssertViSuccess(CciBrinVISASupport::viOpen(m_rmSession, m_resourceName, VI_NO_LOCK, 0, &session),
                    openFailure);
    isOpen = 1;
    LockSessions();
    AssertViSuccess(viSetAttribute(session, VI_ATTR_FDC_CHNL, channel),
                    message("attribute VI_ATTR_FDC_CHNL "));
    AssertViSuccess(viSetAttribute(session, VI_ATTR_FDC_MODE, mode), message("attribute VI_ATTR_FDC_MODE "));
    AssertViSuccess(viSetAttribute(session, VI_ATTR_IO_PROT, VI_PROT_FDC),
                    message("attribute VI_ATTR_IO_PROT "));
    AssertViSuccess(viSetAttribute(session, VI_ATTR_TMO_VALUE, timeoutMs),
                    message("attribute VI_ATTR_TMO_VALUE "));
}

void CAcqModule::Write(const char* command) {
    // A missing command is checked before anything reads it.
    if (!command)
        GBL_APP_SW_ERROR("CAcqModule::Write: no write buffer.");
    // Stored and logged before sending, so a failed write still shows its own command in the error
    // box and the enabled transcript.
    m_lastCommand = command;
    LogMsg(command);
    LogMsg("\n");
    ViUInt32 length = static_cast<ViUInt32>(m_lastCommand.GetLength());
    if (length == 0)
        GBL_APP_SW_ERROR("CAcqModule::Write: zero message length.");
    ViUInt32 written = 0;
    AssertViSuccess(viWrite(m_devSession, reinterpret_cast<ViConstBuf>(command), length, &written),
                    "CAcqModule::Write: viWrite() failure ");
    if (written != length)
        GBL_APP_SW_ERROR("CAcqModule::Write: invalid return count.");
}

void CAcqModule::SendCommand(const char* command) {
    m_stopwatch.StartStopwatch();
    Write(command);
    m_stopwatch.StopStopwatch();
}

// Takes raw bytes, zeros included, so the caller gives the length. m_lastCommand stays untouched:
// after a failure here the error box names the previous text command.
void CAcqModule::VxiWriteBlock(const BYTE* bytes, ViUInt32 count) {
    if (!bytes)
        GBL_APP_SW_ERROR("CAcqModule::VxiWriteBlock: no write buffer.");
    if (count == 0)
        GBL_APP_SW_ERROR("CAcqModule::VxiWriteBlock: zero message length.");
    ViUInt32 written = 0;
    AssertViSuccess(viWrite(m_devSession, bytes, count, &written),
                    "CAcqModule::VxiWriteBlock: viWrite() failure ");
    if (written != count)
        GBL_APP_SW_ERROR("CAcqModule::VxiWriteBlock: invalid return count.");
}

ViUInt32 CAcqModule::Read(ViSession session, ViPBuf buffer, ViUInt32 length) {
    ViStatus status = VI_SUCCESS;
    return Read(session, buffer, length, status);
}

ViUInt32 CAcqModule::Read(ViSession session, ViPBuf buffer, ViUInt32 length, ViStatus& finalStatus) {
    if (!buffer)
        GBL_APP_SW_ERROR("Device read: no read buffer.");
    if (length == 0)
        GBL_APP_SW_ERROR("CAcqModule::Read: zero length read buffer.");
    ViUInt32 received = 0;
    ViStatus status = viRead(session, buffer, length, &received);
    // The count serves one raw read: it is taken and reset before the loop. With the default 6
    // retries and the device session's 100 s time-out, a silent module is waited for 7 times, 700
    // s in all, before the time-out is fatal.
    int retries = m_readRetries;
    m_readRetries = kDefaultReadRetries;
    while (status == VI_ERROR_TMO && retries > 0) {
        received = 0;
        status = viRead(session, buffer, length, &received);
        --retries;
    }
    AssertViSuccess(status, "CAcqModule::Read: viRead() failure ");
    if (received == 0)
        GBL_APP_SW_ERROR("CAcqModule::Read: invalid return count(0).");
    if (received > length)
        GBL_APP_SW_ERROR("CAcqModule::Read: invalid return count(>buf).");
    finalStatus = status;
    return received;
}

void CAcqModule::Read(CString& text, ViPBuf buffer, ViUInt32 length) {
    if (!buffer) {
        buffer = m_readBuf.get();
        length = kReadBufSize;
    }
    // A reply that fills the buffer while the transport says it goes on (VI_SUCCESS_MAX_CNT) is
    // read on to its end, so that its tail is not taken for the reply to the next command. A
    // reply that ends exactly at the buffer's end is whole: there is nothing more to wait for.
    std::string reply;
    // A 2500-byte reply in the default buffer can arrive as 1024, 1024 and 452 bytes. A count set
    // by SetReadRetries covers the first piece only; later pieces get the default.
    for (;;) {
        ViStatus status = VI_SUCCESS;
        ViUInt32 received = Read(m_devSession, buffer, length, status);
        reply.append(reinterpret_cast<const char*>(buffer), received);
        if (status != VI_SUCCESS_MAX_CNT || received < length)
            break;
        if (reply.size() > kMaxReplyLength)
            GBL_APP_SW_ERROR("CAcqModule::Read: reply too long.");
    }
    text = CString(reply);
    StripTermChar(text);
    LogMsg(text);
    LogMsg("\n");
}

void CAcqModule::Read(LONG& value) {
    CString text;
    Read(text);
    value = NumberStringToLong(text);
}

// Joins two 32-bit halves, high first: "1,5" gives 4294967296 + 5 = 4294967301. A missing or
// leading comma is fatal.
void CAcqModule::Read(uint64_t& value) {
    CString text;
    Read(text);
    int comma = text.Find(',');
    if (comma <= 0)
        GBL_APP_SW_ERROR("CAcqModule::Read: expected 2 numerics.");
    uint32_t high = static_cast<uint32_t>(NumberStringToLong(text.Left(comma)));
    // Going through uint32_t keeps a low half that is negative as a LONG from sign-extending over
    // the high half.
    uint32_t low = static_cast<uint32_t>(NumberStringToLong(text.Mid(comma + 1)));
    value = (static_cast<uint64_t>(high) << 32) | low;
}

// The whole reply is read before it is cut, so the dropped tail does not reach the next read.
void CAcqModule::GetResponse(char* buffer) {
    CString text;
    Read(text);
    int length = text.GetLength() < kResponseBufSize - 1 ? text.GetLength() : kResponseBufSize - 1;
    std::memcpy(buffer, text.GetString(), static_cast<size_t>(length));
    buffer[length] = '\0';
}

// The line number reported is this function's own, so the message must name the caller. It ends in
// a blank because the report joins it straight to "status code".
void CAcqModule::AssertViSuccess(ViStatus status, const char* message) {
    if (IsViSuccess(status))
        return;
    CString box = CString("Vi error. Last command: ") + m_lastCommand;
    plat::ShowMessageBox(box, "OSTRACAL", MB_OK | MB_ICONSTOP);
    ViChar description[256] = {};
    // The device session describes the status whichever session failed; a failed lookup or empty
    // text becomes "Unknown status".
    if (viStatusDesc(m_devSession, status, description) < 0 || description[0] == '\0')
        std::snprintf(description, sizeof description, "Unknown status");
    CString report;
    report.Format("%sstatus code [%x].\n%s", message ? message : "", static_cast<unsigned>(status),
                  description);
    GblAppSwError(report, "AcqModule", __LINE__);
}

void CAcqModule::StripQuotes(CString& text) {
    text.Remove('"');
}

void CAcqModule::StripTermChar(CString& text) {
    int length = text.GetLength();
    if (length > 0 && text[length - 1] == '\n')
        text = text.Left(length - 1);
}

// Only radix 10 writes a minus sign; others show the bit pattern, so -1 in radix 16 is "ffffffff".
// A radix outside 2 to 36 becomes 10.
void CAcqModule::LongToCString(LONG value, CString& text, int radix) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (radix < 2 || radix > 36)
        radix = 10;
    bool negative = radix == 10 && value < 0;
    // Negating as unsigned also covers the smallest LONG: -2147483648 yields 2147483648, which a
    // LONG cannot hold.
    uint32_t rest = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    std::string out;
    do {
        out.insert(out.begin(), digits[rest % static_cast<uint32_t>(radix)]);
        rest /= static_cast<uint32_t>(radix);
    } while (rest);
    if (negative)
        out.insert(out.begin(), '-');
    text = CString(out);
}

LONG CAcqModule::NumberStringToLong(const char* text) {
    LONG value = 0;
    if (!ParseReplyNumber(text, value)) {
        CString message;
        message.Format("CAcqModule::NumberStringToLong: invalid string: \"%s\"", text ? text : "");
        GBL_APP_SW_ERROR(message);
    }
    return value;
}

void CAcqModule::LogOpen(const char* fileName) {
    LogClose();
    if (!fileName)
        return;
    // A symbolic link or any other file planted at the log's name is left alone.
    (void)m_logFile.Open(fileName, {.mode = plat::TranscriptFile::Mode::Truncate});
}

void CAcqModule::LogClose() {
    m_logFile.Close();
}

// Flushed after each piece, so text logged before a fatal error does not stay behind in the
// program's buffer.
void CAcqModule::LogMsg(const char* text) {
    if (!m_logEnable || !text)
        return;
    m_logFile.Write(text);
    m_logFile.Flush();
}
