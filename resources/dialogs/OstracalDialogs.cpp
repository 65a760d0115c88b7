/*
 * Gathers dialog templates in one table that is created on first use and lives as long as the
 * program. Register fills it and then gives the platform its address; before that, Table returns
 * it empty.
 */
#include "resources/dialogs/OstracalDialogs.h"

#include "resources/dialogs/AppDialogTemplates.h"
#include "resources/dialogs/ProgressDialogTemplate.h"
#include "resources/dialogs/ScopePauseDialog.h"

namespace ostra {

namespace {

plat::DialogTemplateTable& ProgramTable()
{
    static plat::DialogTemplateTable table;
    return table;
}

}  // namespace

void OstracalDialogs::AddAll(plat::DialogTemplateTable& table)
{
    AddAppDialogTemplates(table);
    AddProgressDialogTemplate(table);
    AddScopePauseDialog(table);
}

// Each call runs AddAll on the same table again, which is why it belongs in start-up code that
// runs once.
void OstracalDialogs::Register()
{
    AddAll(ProgramTable());
    plat::SetDialogTemplates(&ProgramTable());
}

const plat::DialogTemplateTable& OstracalDialogs::Table()
{
    return ProgramTable();
}

}  // namespace ostra
