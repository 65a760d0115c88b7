/*
 * Adds the dialog that chooses when the oscilloscope test pauses, with its radios in the order of
 * their ids.
 */
#include "resources/dialogs/ScopePauseDialog.h"

namespace ostra {

void AddScopePauseDialog(plat::DialogTemplateTable& table) {
    plat::DialogTemplate dialog(IDD_SCOPE_PAUSE, "Pause Oscilloscope", 186, 96);
    // The radios are 15 units apart and end at y 61, inside the box that ends at 69; a fourth
    // would need a taller box.
    dialog.GroupBox(IDC_SCOPE_PAUSE_GROUP, "Pause When Checking Oscilloscope", 7, 7, 172, 62)
        .Radio(IDC_SCOPE_PAUSE_NEVER, "Do not pause during tests", 16, 21, 150, 10, true)
        .Radio(IDC_SCOPE_PAUSE_ON_FAIL, "On tests that fail", 16, 36, 150, 10)
        .Radio(IDC_SCOPE_PAUSE_ALWAYS, "On every test (pass or fail)", 16, 51, 150, 10)
        .DefButton(IDOK, "OK", 38, 76, 50, 14)
        .Button(IDCANCEL, "Cancel", 98, 76, 50, 14);
    table.Add(dialog);
}

}  // namespace ostra
