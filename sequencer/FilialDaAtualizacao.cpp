/*
 * Gives the id of the branch a run works for, first reconnecting and reopening both listings when
 * the link or the branch query is down, and refusing a code that finds no branch or is not a
 * number.
 */
#include "FilialDaAtualizacao.h"

#include "Erros.h"

const char* const kFilialNaoEncontrada = "Filial não encontrada. Verifique a chave CodFisica do arquivo sistema_vora.ini";

namespace {

// The server reads "12x" as 12 and "" as 0 when it compares the code with filial_id.
bool numeroInteiro(const std::string& texto)
{
    try {
        (void)TextoParaInt64(texto);
        return true;
    } catch (const ErroConversao&) {
        return false;
    }
}

} // namespace

void AbrirFilialESequenciador(TDM& dm, const std::string& CodFisica)
{
    dm.AbreFilial(CodFisica);
    dm.AbreSequenciador(true);
}

std::int32_t FilialParaAtualizacao(TDM& dm, const std::string& CodFisica, const std::function<bool()>& desistiu)
{
    if (!dm.QFilial.isOpen() || !dm.ConexaoAtiva()) {
        if (desistiu())
            throw ErroGeral("A verificação da conexão foi abandonada");
        dm.Reconectar();
        AbrirFilialESequenciador(dm, CodFisica);
    }
    // A row alone proves nothing: "12x" would find branch 12 on the server, so the code's own text
    // must convert too.
    if (dm.QFilial.recordCount() == 0 || !numeroInteiro(CodFisica))
        throw ErroFilialRecusada();
    return dm.QFilialfilial_id.AsInteger();
}
