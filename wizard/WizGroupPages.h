#pragma once
// Which connection steps a run takes: the set-up groups with a selected procedure and, for each,
// the sections of its steps (one instruction page and one results page per section). Also the
// pages the wizard is built from while the procedure selection page is not part of the program.
#include <memory>
#include <vector>

#include "wizard/WizTypes.h"

class CWizBasePage;
class CWizData;

// Whether any shown procedure of the group is selected.
bool GroupSelected(const CWizData& data, int setup);

// The sections of the group's steps, in order: the module's probe sections for certification,
// gain and offset and timing (one more step for timing in Adjustment, to save the deskew values);
// the setup-and-hold steps; one step per merge slave (per merged module on Tarn modules); the
// probe's module ends for the probe interface card; -1 (no section) for the others.
std::vector<int> GroupSections(CWizData& data, int setup);

// An instruction page and a results page for every step of every selected group, in group order;
// one results page without procedures when nothing is selected.
std::vector<std::unique_ptr<CWizBasePage>> BuildStandInPages(CWizData& data);
