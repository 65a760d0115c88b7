#include "gpib/CGpib.h"

#include <cstring>
#include <memory>

#include "app/core/GblAppSwError.h"
#include "platform/gpib/Gpib488.h"
#include "resources/ResourceIds.h"

int CGpib::s_connectedDevices = 0;

namespace {

constexpr int kBoard = 0;
constexpr int kMaxAddress = 30;
// A reply longer than this is a runaway talker, not an answer.
constexpr int kMaxReplyBytes = 1 << 20;

// iberr mnemonics, by code.
constexpr const char* kErrorMnemonics[] = {"EDVR", "ECIC", "ENOL", "EADR", "EARG", "ESAC", "EABO",
                                           "ENEB", "EDMA", "?",    "EOIP", "ECAP", "EFSO", "?",
                                           "EBUS", "ESTB", "ESRQ", "?",    "?",    "?",    "ETAB"};

// The search ends by taking the board off line, which releases the controller's hold on the
// bus. A device the program still holds (the multimeter, while the oscilloscope is searched)
// would lose its connection with some drivers, so the board stays on line while one is open.
void ReleaseBoard(int connectedDevices) {
    if (connectedDevices == 0)
        plat::ibonl(kBoard, 0);
}

}  // namespace

CGpib::CGpib(int primary, int secondary, int timeout, int eoi, int eos) {
    m_ud = plat::ibdev(kBoard, primary, secondary, timeout, eoi, eos);
    if (m_ud >= 0)
        ++s_connectedDevices;
    if (plat::ibsta & plat::ERR) {
        Cleanup(GBL_LOAD_STRING(IDS_GPIB_OPEN_DEVICE));
        return;
    }
    plat::ibclr(m_ud);
    if (plat::ibsta & plat::ERR)
        Cleanup(GBL_LOAD_STRING(IDS_GPIB_CLEAR_DEVICE));
}

CGpib::~CGpib() {
    Cleanup(nullptr);
}

int CGpib::Write(const char* command) {
    if (command) {
        LogMsg(command);
        LogMsg("\n");
    }
    return Write(reinterpret_cast<const BYTE*>(command),
                 command ? static_cast<int>(std::strlen(command)) : 0);
}

int CGpib::Write(const BYTE* bytes, int count) {
    if (!Connected())
        return 0;
    if (count <= 0 || !bytes) {
        Cleanup(GBL_LOAD_STRING(IDS_GPIB_CORRUPT_COMMAND));
        return 0;
    }
    m_stopwatch.StartStopwatch();
    plat::ibwrt(m_ud, bytes, count);
    m_stopwatch.StopStopwatch();
    // A transfer cut short is as much a failure as an error status.
    if ((plat::ibsta & plat::ERR) || plat::ibcntl != count) {
        Cleanup(GBL_LOAD_STRING(IDS_GPIB_WRITE_FAILURE));
        return 0;
    }
    return 1;
}

int CGpib::Read(CString& text) {
    text.Empty();
    if (!Connected())
        return 0;
    constexpr int chunk = kBufferSize - 1;
    for (;;) {
        m_stopwatch.StartStopwatch();
        plat::ibrd(m_ud, m_gpibBuf, chunk);
        m_stopwatch.StopStopwatch();
        const long count = plat::ibcntl;
        if ((plat::ibsta & plat::ERR) || count < 0 || count > chunk ||
            text.GetLength() + count > kMaxReplyBytes) {
            text.Empty();
            Cleanup(GBL_LOAD_STRING(IDS_GPIB_READ_FAILURE));
            return 0;
        }
        m_gpibBuf[count] = '\0';
        text += CString(m_gpibBuf, static_cast<int>(count));
        // A full buffer may mean more is coming, unless the talker marked its last byte (EOI):
        // a reply of exactly one buffer must not wait for a second transfer that never comes.
        if (count < chunk || (plat::ibsta & plat::END))
            break;
    }
    LogMsg(text);
    LogMsg("\n");
    return 1;
}

void CGpib::Cleanup(const char* context) {
    if (context) {
        CString status;
        FormatStatusValues(status);
        m_errorMessage.Format("%s: %s", context, status.GetString());
    }
    if (m_ud >= 0) {
        plat::ibonl(m_ud, 0);
        m_ud = -1;
        --s_connectedDevices;
    }
    CString line;
    line.Format("Cleanup: %s\n", m_errorMessage.GetString());
    LogMsg(line);
    LogClose();
}

void CGpib::FormatStatusValues(CString& text) {
    const int code = plat::iberr;
    const char* mnemonic = (code < 0 || code > 20) ? "out of range" : kErrorMnemonics[code];
    text.Format("ibsta = 0x%x, iberr = %d (%s), ibcntl = %ld", static_cast<unsigned>(plat::ibsta), code,
                mnemonic, plat::ibcntl);
}

int CGpib::FindInstrument(const char* identity, int& primary, int& secondary, CString& error,
                          CString* identityReply) {
    error.Empty();
    CString status;
    plat::SendIFC(kBoard);
    if (plat::ibsta & plat::ERR) {
        FormatStatusValues(status);
        error.Format(GBL_LOAD_STRING(IDS_GPIB_OPEN_BOARD_ERROR), status.GetString());
        ReleaseBoard(s_connectedDevices);
        return 0;
    }

    plat::Addr4882_t addresses[kMaxAddress + 1];
    int listed = 0;
    if (primary < 0) {
        for (int pad = 1; pad <= kMaxAddress; ++pad)
            addresses[listed++] = static_cast<plat::Addr4882_t>(pad);
    } else {
        addresses[listed++] = static_cast<plat::Addr4882_t>(primary);
    }
    addresses[listed] = plat::NOADDR;

    plat::Addr4882_t results[kMaxAddress] = {};
    plat::FindLstn(kBoard, addresses, results, kMaxAddress);
    if (plat::ibsta & plat::ERR) {
        FormatStatusValues(status);
        error.Format(GBL_LOAD_STRING(IDS_GPIB_FINDLSTN_ERROR), status.GetString());
        ReleaseBoard(s_connectedDevices);
        return 0;
    }
    int found = static_cast<int>(plat::ibcntl);
    if (plat::ibcntl < 0 || plat::ibcntl > kMaxAddress)
        found = 0;

    for (int i = 0; i < found && identity; ++i) {
        const int pad = results[i] & 0xFF;
        const int sad = results[i] >> 8;
        auto device = std::make_unique<CGpib>(pad, sad, plat::T10s, 1, 0);
        if (!device->Connected() || !device->Write("*IDN?"))
            continue;
        CString reply;
        if (!device->Read(reply) || reply.Find(identity) < 0)
            continue;
        primary = pad;
        secondary = sad;
        if (identityReply) {
            *identityReply = reply;
            identityReply->TrimRight("\r\n");
        }
        // The search's own device goes first, so that it does not count as one still open.
        device.reset();
        ReleaseBoard(s_connectedDevices);
        return 1;
    }
    error.Format(GBL_LOAD_STRING(IDS_GPIB_NOT_FOUND), identity ? identity : "");
    ReleaseBoard(s_connectedDevices);
    return 0;
}

void CGpib::LogOpen(const char* fileName) {
    LogClose();
    // Emptied as it always was and created as the C library creates files; a link or any other
    // file planted at the name is left alone.
    if (fileName)
        (void)m_logFile.Open(fileName, {.mode = plat::TranscriptFile::Mode::Truncate, .permissions = 0666});
}

void CGpib::LogClose() {
    m_logFile.Close();
}

void CGpib::LogMsg(const char* text) {
    if (!m_logEnable || !text)
        return;
    m_logFile.Write(text);
    m_logFile.Flush();
}
