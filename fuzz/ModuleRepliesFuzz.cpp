// The program's parsing of module replies on any reply text: numbers, fields and words,
// identity fields and the probe and fixture headers. A number that parses formats back to the
// same value; a header that parses has every field it claims; a fixture's unreadable threshold
// alone does not spoil its header.
#include <cstdio>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "module/ModuleReplies.h"

namespace {

void Numbers(const CString& reply) {
    LONG value = 0;
    if (ParseReplyNumber(reply, value)) {
        char text[32];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
        LONG again = 0;
        fuzz::Check(ParseReplyNumber(text, again) && again == value,
                    "a number reads back from its decimal text");
    }
    LONG millivolts = 0;
    if (ParseMilliVolts(reply, millivolts))
        fuzz::Check(millivolts >= -2000000999 && millivolts <= 2000000999, "a threshold stays in its range");
}

void Fields(const CString& reply) {
    CStringArray fields;
    SplitReplyFields(reply, ',', fields);
    CString joined;
    for (int i = 0; i < fields.GetSize(); ++i)
        joined += (i ? CString(",") : CString()) + fields[i];
    fuzz::Check(joined == reply, "the fields joined again are the reply");
    CStringArray words;
    SplitReplyWords(reply, words);
    for (int i = 0; i < words.GetSize(); ++i)
        fuzz::Check(!words[i].IsEmpty() && words[i].Find(' ') < 0, "a word is never empty and has no blank");
}

void Identity(const CString& reply) {
    int from = 0;
    for (int comma = IdentityComma(reply, from); comma >= 0; comma = IdentityComma(reply, from)) {
        fuzz::Check(comma >= from && comma > 0 && reply[comma] == ',',
                    "an identity comma is a comma after the maker");
        from = comma + 1;
    }
    CString version;
    if (IdentityFirmware(reply, version))
        fuzz::Check(!version.IsEmpty(), "a firmware version is never empty");
}

void Headers(const CString& reply) {
    AcqProbeHeader probe;
    HeaderParse parse = ParseProbeHeader(reply, probe);
    if (parse.fault != HeaderFault::None)
        fuzz::Check(parse.status == AcqPhdrError && parse.faultField >= 0, "a fault is an error at a field");
    FixtureHeader fixture;
    parse = ParseFixtureHeader(reply, fixture);
    if (parse.fault != HeaderFault::None)
        fuzz::Check(parse.status == AcqPhdrError && parse.faultField >= 0, "a fault is an error at a field");
    if (!parse.thresholdValid && parse.fault == HeaderFault::None)
        fuzz::Check(parse.status == AcqPhdrOk && fixture.mvThreshold == 0,
                    "an unreadable threshold alone leaves the header taken, its value 0");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Replies reach the parsers as text: the first zero ends them, as it ends the module's read.
    const CString reply(std::string(reinterpret_cast<const char*>(data), size).c_str());
    Numbers(reply);
    Fields(reply);
    Identity(reply);
    Headers(reply);
    return 0;
}
