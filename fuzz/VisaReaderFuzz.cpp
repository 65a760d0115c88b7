// The program's side of the wire: the VISA layer's message reader on a frame server's session
// (frames) and on a LAN instrument's raw socket (lines). Any bytes arrive in chunks between
// reads of any size; a read never offers more than asked or than is there. With the first
// byte's second bit set, messages sent as frames and cut anywhere read back as sent.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/visa/VisaMessageReader.h"

namespace {

using plat::VisaMessageReader;

// Reads what the reader has, in pieces of the sizes the input chooses; returns the messages
// completed.
std::vector<std::string> ReadSome(VisaMessageReader& reader, FuzzedDataProvider& input,
                                  std::string& partial) {
    std::vector<std::string> done;
    for (int reads = 0; reads < 8; ++reads) {
        const size_t limit = input.ConsumeIntegralInRange<size_t>(1, 300);
        VisaMessageReader::Span span = reader.Current(limit);
        fuzz::Check(span.length <= limit, "a read offers at most what was asked");
        if (span.length == 0 && !span.complete)
            break;
        const char* bytes = reader.Data();
        partial.append(bytes, span.length);
        reader.Consume(span.length);
        if (span.complete) {
            if (span.status == VI_SUCCESS)
                done.push_back(partial);
            partial.clear();
        }
    }
    VisaMessageReader::WriteResult result;
    while (reader.TakeWriteResult(result)) {
    }
    return done;
}

void AnyBytes(FuzzedDataProvider& input, VisaMessageReader::Framing framing) {
    VisaMessageReader reader(framing);
    std::string partial;
    while (input.remaining_bytes() > 0) {
        std::string chunk = input.ConsumeRandomLengthString(256);
        if (!reader.Append(chunk)) {
            fuzz::Check(reader.Broken() && framing == VisaMessageReader::Framing::Frames,
                        "only framing can break, and then for good");
            fuzz::Check(!reader.Append("x"), "a broken reader takes no more");
        }
        (void)ReadSome(reader, input, partial);
    }
}

void FramedMessages(FuzzedDataProvider& input) {
    std::vector<std::string> sent;
    std::string wire;
    const size_t count = input.ConsumeIntegralInRange<size_t>(0, 12);
    for (size_t i = 0; i < count; ++i) {
        std::string message;
        const size_t frames = input.ConsumeIntegralInRange<size_t>(1, 3);
        for (size_t f = 0; f < frames; ++f) {
            std::string piece = input.ConsumeRandomLengthString(64);
            wire += VisaMessageReader::FrameHeader(VisaMessageReader::kDataFrame, f + 1 == frames,
                                                   static_cast<uint32_t>(piece.size())) +
                    piece;
            message += piece;
        }
        sent.push_back(message);
    }
    VisaMessageReader reader(VisaMessageReader::Framing::Frames);
    std::vector<std::string> received;
    std::string partial;
    size_t at = 0;
    while (at < wire.size()) {
        size_t take = input.ConsumeIntegralInRange<size_t>(1, wire.size() - at);
        fuzz::Check(reader.Append(std::string_view(wire).substr(at, take)), "sound frames are taken");
        at += take;
        for (std::string& message : ReadSome(reader, input, partial))
            received.push_back(std::move(message));
    }
    // The rest in reads large enough for any message.
    for (VisaMessageReader::Span span = reader.Current(1 << 16); span.length > 0 || span.complete;
         span = reader.Current(1 << 16)) {
        partial.append(reader.Data(), span.length);
        reader.Consume(span.length);
        if (span.complete) {
            received.push_back(partial);
            partial.clear();
        }
    }
    fuzz::Check(received == sent, "framed messages read back as sent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const uint8_t mode = input.ConsumeIntegral<uint8_t>();
    if (mode & 2)
        FramedMessages(input);
    else
        AnyBytes(input, mode & 1 ? VisaMessageReader::Framing::Frames : VisaMessageReader::Framing::Lines);
    return 0;
}
