#pragma once
// Everything that can be attached to a module input or to the fixture: probes, merge cables,
// adapters and deskew fixtures. The values are fixed: the configuration file stores the names
// (CIniReader::ProbeTypeToName) and tables index by value. Each enumerator is its name with '-'
// written as '_'.
enum ProbeType {
    QX_21 = 0,
    QX_31 = 1,
    QX_33 = 2,
    QX_32 = 3,
    QX_41 = 4,
    QX_41DBL = 5,
    QX_42 = 6,
    QX_42DBL = 7,
    QX_43 = 8,
    QX_51 = 9,
    QX_52 = 10,
    LNK2X = 11,
    LNK3X = 12,
    LNK4X = 13,
    QX_41HCD = 14,
    QX_42HCD = 15,
    QX_12 = 16,
    QX_13 = 17,
    QX_14 = 18,
    QX_11 = 19,
    AUX1X = 20,
    AUX2X = 21,
    AUX_IDC = 22,
    MFG_DESKEW_FIXT = 23,
    CUST_DESKEW_FIXT = 24,
};

constexpr int ProbeTypeCount = 25;
