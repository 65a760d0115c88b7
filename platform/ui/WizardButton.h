#pragma once
// The buttons of a wizard (a property sheet in wizard mode), as input and scripts name them.
namespace plat {

enum class WizardButton { Back, Next, Finish, Cancel };

}  // namespace plat
