// The frame server's side of the wire: the splitter that cuts a session's bytes into the
// program's writes. Even first byte: any bytes, in chunks; the writes it finds add up to their
// messages. Odd: writes made into frames and cut at any places come out as they went in.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "sim/frame/SimMessageSplitter.h"

namespace {

// One write as it was framed, kept so the splitter's output can be compared with it.
struct SentWrite {
    std::string data;
    bool ends = false;
};

// Feeds one splitter chunk after chunk, so a frame or message may begin in one chunk and end in a
// later one. Each pass takes at least one input byte, even when the chunk comes out empty, so the
// loop ends.
void AnyBytes(FuzzedDataProvider& input) {
    sim::SimMessageSplitter splitter;
    // Declared outside the loop because a message can span chunks. Writes of 3 and 4 bytes, the
    // second ending, must give a message of 7.
    size_t sinceEnd = 0;
    while (input.remaining_bytes() > 0) {
        std::string chunk = input.ConsumeRandomLengthString(256);
        std::vector<sim::SimMessageSplitter::Write> writes;
        std::string error;
        const bool ok = splitter.Feed(chunk, writes, error);
        // Runs before the result is looked at, so writes found ahead of broken framing are checked
        // too.
        for (const auto& write : writes) {
            sinceEnd += write.length;
            if (!write.ends)
                continue;
            fuzz::Check(write.message.size() == sinceEnd, "a message holds every byte of its writes");
            sinceEnd = 0;
        }
        if (!ok) {
            fuzz::Check(!error.empty(), "broken framing says why");
            return;
        }
    }
}

// Keeps the writes as the expected result, joins their frames into one wire string and feeds it in
// pieces.
void FramedWrites(FuzzedDataProvider& input) {
    std::vector<SentWrite> sent;
    std::string wire;
    const size_t count = input.ConsumeIntegralInRange<size_t>(0, 16);
    for (size_t i = 0; i < count; ++i) {
        SentWrite write{input.ConsumeRandomLengthString(64), input.ConsumeBool()};
        wire += sim::SimMessageSplitter::Frame('D', write.ends, write.data);
        sent.push_back(std::move(write));
    }
    sim::SimMessageSplitter splitter;
    // Shared by every Feed call, so the count below relies on each call appending its writes.
    std::vector<sim::SimMessageSplitter::Write> writes;
    size_t at = 0;
    while (at < wire.size()) {
        // At least 1, so the loop advances. Once the input is used up the provider returns the
        // minimum, and the rest goes in byte by byte.
        size_t take = input.ConsumeIntegralInRange<size_t>(1, wire.size() - at);
        std::string error;
        fuzz::Check(splitter.Feed(std::string_view(wire).substr(at, take), writes, error),
                    "sound frames are taken");
        at += take;
    }
    // Checked first, because the loop below indexes both lists with the same i.
    fuzz::Check(writes.size() == sent.size(), "every frame is one write");
    std::string message;
    for (size_t i = 0; i < sent.size(); ++i) {
        fuzz::Check(writes[i].length == sent[i].data.size() && writes[i].ends == sent[i].ends,
                    "a write keeps its length and end flag");
        message += sent[i].data;
        if (!sent[i].ends)
            continue;
        // With "ab" not ending and "c" ending, the second write must carry "abc".
        fuzz::Check(writes[i].message == message, "a message is its writes joined");
        message.clear();
    }
    // What is left here came after the last ending write, or is empty when there is none.
    fuzz::Check(splitter.Pending() == message.size(), "an unfinished message is held back whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // The provider takes this flag from the end of the input, leaving the front for the strings.
    if (input.ConsumeBool())
        FramedWrites(input);
    else
        AnyBytes(input);
    return 0;
}
