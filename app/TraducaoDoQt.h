#pragma once

class QCoreApplication;

// Qt's own texts (the memo's context menu, the standard buttons) in Portuguese, as the rest of
// the program. False when Qt's translation file was not found.
bool InstalarTraducaoDoQt(QCoreApplication& aplicacao);
