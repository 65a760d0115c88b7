#pragma once
// Module family as a bit value, so that rule tables can test sets of families with masks.
enum InstrumentType {
    InstOstraM2xx = 1,
    InstOstraB5x = 2,
    InstOstraM1x = 4,
    InstTarn = 8,
};
