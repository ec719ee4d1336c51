#pragma once

namespace kestrix {

// Qt's own dialogs (file dialogs, standard buttons) speak Traditional Chinese like the rest of
// the program, whatever the system language. Loads the translations the distribution ships,
// once; false when they are not installed (the dialogs then stay in English).
bool installQtTranslations();

}  // namespace kestrix
