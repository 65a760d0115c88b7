#pragma once
// One judged quantity of a run, as the run's record keeps it beside the result text: which
// module, procedure, section and channel; the quantity with its unit, its value and limits and
// the verdict; whether it was found so (before any adjustment) or left so (after one); the code
// an adjustment wrote; the sweep setting it was measured at. The text lines stay what the person
// reads; the record is what the journal, the history and the certificate are made of
// (results/RunData.h, the layer they are written by).
#include "results/RunData.h"
#include "wizard/WizTypes.h"

using MeasurementRecord = results::Measurement;
using MeasurementVerdict = results::Verdict;
using MeasurementPhase = results::Phase;

// Names by argument-dependent lookup: VerdictName(verdict), PhaseName(phase) (results/RunData.h).

static_assert(results::kNoProcedure == ProcNone, "a record of no procedure carries ProcNone");
