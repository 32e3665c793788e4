#pragma once

namespace hexlife {

// Installs Qt's own Russian translation (Debian package qt6-translations-l10n), whatever the
// locale: the program speaks only Russian, so the file dialogs and Qt's buttons do too. The
// program's own texts are literals and are not translated. False where the translation is not
// installed; Qt's texts then stay English. Call once the application object exists.
bool LoadQtTranslation();

}  // namespace hexlife
