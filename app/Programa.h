#pragma once

#include "RegistroDaAtualizacao.h"
#include "UDM.h"

#include <filesystem>
#include <functional>
#include <vector>

class TCaixasDeMensagem;
class TFMain;

// Where the program's data module reads its settings, and what a test does with the window.
struct OpcoesDoPrograma {
    std::filesystem::path arquivoIni; // empty: sistema_vora.ini beside the program
    unsigned porta = TDM::kPorta;
    std::vector<std::filesystem::path> pastasDosRegistros = PastasDosRegistros();
    // Once the window is created, before it is shown.
    std::function<void(TFMain&)> aoCriar;
};

// The program from its entry to its end: the application, DM, then the main window, the message
// loop until the window closes. Returns the loop's exit code, or ends the process with it when a
// thread is still blocked in the client library (EncerrarSeHouverThreadsSoltas).
int ExecutarPrograma(int argc, char* argv[], TCaixasDeMensagem& caixas, const OpcoesDoPrograma& opcoes = {});
