/*
 * Turns the text of module replies into numbers, fields and header records, keeping no state
 * between calls. The two header parsers share one path: ReadHeaderFields splits the reply and
 * checks its kind and field count, NumberField converts single fields through ParseReplyNumber,
 * and the HeaderParse result carries the first failure back to the caller. ParseMilliVolts works
 * on decimal digits alone, without floating point.
 */
#include "module/ModuleReplies.h"

#include <cstdint>
#include <cstring>

namespace {

// Kind, id, five texts and seven numbers.
constexpr int kProbeHeaderFields = 14;
// Kind, id, five texts, two numbers and the threshold.
constexpr int kFixtureHeaderFields = 10;

int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Above every radix in use, so any other character makes the conversion fail.
    return 99;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The standard unsigned conversion, held to 32 bits: leading blanks and a sign are accepted,
// radix 16 takes an optional 0x.
bool ParseUnsigned32(const char* text, int radix, uint32_t& value) {
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // The prefix is skipped only before a hexadecimal digit; a bare 0x fails at the x.
    if (radix == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16)
        p += 2;
    // value is not written here; the 0 for empty text is the one ParseReplyNumber starts with.
    if (*p == '\0')
        return *text == '\0';  // only the empty text reads as 0 without a digit
    uint64_t magnitude = 0;
    for (; *p; ++p) {
        int digit = DigitValue(*p);
        if (digit >= radix)
            return false;
        magnitude = magnitude * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
        // Checked at each digit, the magnitude stays below 2^36 and cannot wrap 64 bits however
        // long the text is: 4294967295 passes, 4294967296 does not.
        if (magnitude > UINT32_MAX)
            return false;
    }
    uint32_t result = static_cast<uint32_t>(magnitude);
    value = negative ? static_cast<uint32_t>(0u - result) : result;
    return true;
}

// The fields of a header reply of `kind` with `count` fields, field 0 checked.
HeaderParse ReadHeaderFields(const CString& reply, LONG kind, int count, CStringArray& fields) {
    // parse starts as AcqPhdrError, so the plain returns below report an empty reply, a wrong kind
    // or a wrong count without naming a field.
    HeaderParse parse;
    SplitReplyFields(reply, ',', fields);
    if (fields.IsEmpty())
        return parse;
    LONG status = 0;
    if (!ParseReplyNumber(fields[0], status)) {
        parse.fault = HeaderFault::Number;
        parse.faultField = 0;
        parse.faultText = fields[0];
        return parse;
    }
    // Tested before kind and count, so a 0 means nothing connected however many fields follow.
    if (status == kHeaderNone) {
        parse.status = AcqPhdrNone;
        return parse;
    }
    if (status != kind || fields.GetSize() != count)
        return parse;
    parse.status = AcqPhdrOk;
    return parse;
}

// Reads field `index` as a number; on failure `parse` names it and is no longer Ok.
bool NumberField(const CStringArray& fields, int index, LONG& value, HeaderParse& parse) {
    if (ParseReplyNumber(fields[index], value))
        return true;
    parse.status = AcqPhdrError;
    parse.fault = HeaderFault::Number;
    parse.faultField = index;
    parse.faultText = fields[index];
    return false;
}

}  // namespace

bool ParseReplyNumber(const char* text, LONG& value) {
    const char* digits = text ? text : "";
    int radix = 10;
    // "#H1F" is read as 1F in radix 16 and gives 31. A lone "#H" or an unknown letter stays
    // decimal and fails at the #.
    if (std::strlen(digits) > 2 && digits[0] == '#') {
        switch (digits[1]) {
        case 'B':
        case 'b':
            radix = 2;
            break;
        case 'H':
        case 'h':
            radix = 16;
            break;
        case 'O':
        case 'o':
            radix = 8;
            break;
        default:
            break;
        }
        if (radix != 10)
            digits += 2;
    }
    uint32_t number = 0;
    if (!ParseUnsigned32(digits, radix, number))
        return false;
    value = static_cast<LONG>(number);
    return true;
}

bool ParseMilliVolts(const char* text, LONG& millivolts) {
    const char* p = text;
    // The sign is kept apart because the whole part of -0.5 is 0 and could not carry it.
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long long whole = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        whole = whole * 10 + (*p - '0');
        // This bound keeps the result within 32 bits: at most 2000000 * 1000 + 999.
        if (whole > 2000000)
            return false;
    }
    long long thousandths = 0;
    if (*p == '.') {
        ++p;
        int places = 0;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
            // Places after the third are dropped but still count as digits: 0.5789 gives 578.
            if (places < 3) {
                thousandths = thousandths * 10 + (*p - '0');
                ++places;
            }
        }
        for (; places < 3; ++places)
            thousandths *= 10;  // 0.7 V is 700 mV
    }
    // So ".5" and "2." are accepted, while a lone point, empty text or trailing characters are
    // not.
    if (*p != '\0' || digits == 0)
        return false;
    long long value = whole * 1000 + thousandths;
    millivolts = static_cast<LONG>(negative ? -value : value);
    return true;
}

void SplitReplyFields(const CString& reply, char separator, CStringArray& fields) {
    fields.RemoveAll();
    if (reply.IsEmpty())
        return;
    int start = 0;
    for (;;) {
        int next = reply.Find(separator, start);
        if (next < 0) {
            // The rest is added even if empty, so n separators give n + 1 fields, the count that
            // ReadHeaderFields checks.
            fields.Add(reply.Mid(start));
            return;
        }
        fields.Add(reply.Mid(start, next - start));
        start = next + 1;
    }
}

void SplitReplyWords(const CString& reply, CStringArray& words) {
    words.RemoveAll();
    int start = 0;
    for (CString word = reply.Tokenize(" ", start); start >= 0; word = reply.Tokenize(" ", start))
        words.Add(word);
}

int IdentityComma(const CString& reply, int from) {
    const int comma = reply.Find(',', from);
    return comma <= 0 ? -1 : comma;
}

bool IdentityFirmware(const CString& reply, CString& version) {
    static const char kMarker[] = "FVER:";
    int marker = reply.Find(kMarker);
    if (marker < 0) {
        // Built from a char, since GCC 12 warns falsely (-Wrestrict) on assigning the one-letter
        // literal.
        version = CString('S');
        return true;
    }
    // sizeof counts the terminating zero, hence the - 1. Everything up to the end of the reply is
    // taken.
    version = reply.Mid(marker + static_cast<int>(sizeof kMarker) - 1);
    return !version.IsEmpty();
}

// Texts are kept as the module sends them: its header fields carry no quotes, and a name
// compared with the probe names must keep every character it has.
HeaderParse ParseProbeHeader(const CString& reply, AcqProbeHeader& header) {
    CStringArray fields;
    HeaderParse parse = ReadHeaderFields(reply, kHeaderProbe, kProbeHeaderFields, fields);
    if (parse.status != AcqPhdrOk)
        return parse;
    // Filled apart and copied at the end, so the caller's header is unchanged unless the whole
    // reply parses.
    AcqProbeHeader read;
    if (!NumberField(fields, 1, read.headerId, parse))
        return parse;
    read.probeModel = fields[2];
    read.serialNumber = fields[3];
    read.headerText3 = fields[4];
    read.headerText4 = fields[5];
    read.headerText5 = fields[6];
    LONG* values[] = {&read.headerValue1, &read.headerValue2, &read.headerValue3, &read.headerValue4,
                      &read.headerValue5, &read.headerValue6, &read.headerValue7};
    for (int i = 0; i < 7; ++i) {
        if (!NumberField(fields, 7 + i, *values[i], parse))
            return parse;
    }
    header = read;
    return parse;
}

HeaderParse ParseFixtureHeader(const CString& reply, FixtureHeader& header) {
    CStringArray fields;
    HeaderParse parse = ReadHeaderFields(reply, kHeaderFixture, kFixtureHeaderFields, fields);
    if (parse.status != AcqPhdrOk)
        return parse;
    FixtureHeader read;
    // Read first, so that a bad threshold is reported even when a number field then fails. It
    // alone leaves the status at AcqPhdrOk.
    if (!ParseMilliVolts(fields[9], read.mvThreshold)) {
        read.mvThreshold = 0;
        parse.thresholdValid = false;
        parse.thresholdText = fields[9];
    }
    if (!NumberField(fields, 1, read.headerId, parse))
        return parse;
    read.fixtureName = fields[2];
    read.headerText2 = fields[3];
    read.headerText3 = fields[4];
    read.headerText4 = fields[5];
    read.calDate = fields[6];
    // The || stops at the first failure, so parse names the earlier bad field.
    if (!NumberField(fields, 7, read.calStatus, parse) || !NumberField(fields, 8, read.calValue, parse))
        return parse;
    header = read;
    return parse;
}
