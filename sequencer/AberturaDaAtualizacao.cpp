/*
 * Opens the database for a run in a fixed order, and sorts an error that stopped it early into an
 * outcome.
 */
#include "AberturaDaAtualizacao.h"

#include "AjusteNlanc.h"
#include "FilialDaAtualizacao.h"

std::optional<std::string> AbrirAtualizacao(TDM& dm, const Configuracao& ini, const TDiarioNlanc& diario)
{
    try {
        dm.ConectarPeloIni(ini);
    } catch (const ErroDoServidor& e) {
        // Caught ahead of the general handler, which has no server number to pass on and gives 0.
        throw ErroSemConexao(e.codigo(), e.what());
    } catch (const std::exception& e) {
        throw ErroSemConexao(0, e.what());
    }
    // Outside the try: errors from here on keep their own type, so a refused branch is not
    // reported as a failed connection.
    AbrirFilialESequenciador(dm, ini.codFisica);
    return RecuperarAjusteNaAbertura(dm, diario);
}

DesfechoDaAtualizacao DesfechoAntesDaAtualizacao(const std::exception& erro)
{
    const ClasseDoErro classe = ClasseDe(erro);
    // Tested first, so it wins over the connection flag if both are set.
    if (classe.tipo == TipoDoErro::FilialRecusada)
        return DesfechoDaAtualizacao::FilialRecusada;
    if (classe.semConexao)
        return DesfechoDaAtualizacao::SemConexao;
    return DesfechoDaAtualizacao::NaoIniciada;
}
