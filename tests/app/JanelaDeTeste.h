/*
 * Runs the main window in a test against a database of its own, with the message boxes answered
 * from a script instead of by a person. JanelaPrincipal writes an ini file for that database into
 * a temporary folder, builds the data module from it and shows the window. CaixasRoteirizadas is
 * handed to the window as its box service, so answers have to be queued before the action that
 * asks for them.
 */
#pragma once

#include "ChaveSenha.h"
#include "Cifra.h"
#include "Mensagens.h"
#include "ServidorDeTeste.h"
#include "UDM.h"
#include "UMain.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>

#include <deque>
#include <ostream>
#include <memory>
#include <vector>

// GoogleTest finds this overload through QString's namespace, so a failed comparison prints
// readable text.
inline void PrintTo(const QString& texto, std::ostream* saida)
{
    *saida << '"' << texto.toStdString() << '"';
}

// Records every box and gives the answers the test chose.
class CaixasRoteirizadas : public TCaixasDeMensagem {
public:
    Resposta Mostrar(QWidget*, const Caixa& caixa) override
    {
        mostradas.push_back(caixa);
        // With the queue empty, an Ok box gets Ok and other boxes get Nao, so an unscripted
        // question is declined.
        if (respostas.empty())
            return caixa.botoes == Botoes::Ok ? Resposta::Ok : Resposta::Nao;
        // An Ok box takes a queued answer too, so a script has to count it.
        const Resposta r = respostas.front();
        respostas.pop_front();
        return r;
    }

    std::vector<Caixa> mostradas;
    std::deque<Resposta> respostas;
};

inline std::string ArquivoIni(const ConnectionSettings& s, const std::string& senha, const std::string& filial)
{
    std::string ini = "[ip]\r\nlocal=" + s.servidor + "\r\ndatabase=" + s.banco + "\r\nusuario=" + s.usuario
        + "\r\nsenha=" + CifraTexto("E", senha, ChaveSenha()) + "\r\n";
    // An empty branch leaves the whole section out of the ini.
    if (!filial.empty())
        ini += "[FilialMatriz]\r\nCodFisica=" + filial + "\r\n";
    return ini;
}

// A main window on a database of the test's own, created and shown as the program does.
struct JanelaPrincipal {
    JanelaPrincipal(BancoDeTeste& banco, const std::string& filial, const std::string& senha)
        : ini(dir.escrever("sistema_vora.ini", ArquivoIni(banco.settings(), senha, filial)))
        , dm(ini, banco.settings().porta)
        , janela(std::make_unique<TFMain>(dm, caixas))
    {
        janela->show();
        QApplication::processEvents();
    }
    explicit JanelaPrincipal(BancoDeTeste& banco, const std::string& filial = "1")
        : JanelaPrincipal(banco, filial, banco.settings().senha)
    {
    }

    QStringList memo() const { return janela->ListTables->toPlainText().split('\n'); }

    // Declaration order matters: the folder and ini exist before dm reads them, and the window is
    // destroyed before the dm and caixas it was given.
    DiretorioTemporario dir;
    std::filesystem::path ini;
    CaixasRoteirizadas caixas;
    TDM dm;
    std::unique_ptr<TFMain> janela;
};

inline const std::vector<std::string> kTabelasBase = {
    "create table filial (filial_id int primary key, nome varchar(60))",
    "insert into filial values (1, 'Drogaria São João'), (2, 'Filial Dois')",
    "create table sequenciador (nome_arquivo varchar(60) primary key, sequencia varchar(30))",
    "create table sequenciador64 (nome_arquivo varchar(60) primary key, sequencia varchar(30))",
};
