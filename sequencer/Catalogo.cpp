/*
 * Holds the two fixed lists of table names and presents them as one sequence numbered from 0, so a
 * caller can walk every table by position. The name helpers ignore case, which lets a caller's
 * spelling differ from the lists. They work on single bytes, enough for the ASCII names listed
 * here.
 */
#include "Catalogo.h"

#include <algorithm>
#include <cctype>

// The declared size must match the names: one name too few still compiles and leaves an empty name
// at the end. kTotalDeTabelas in the header repeats both sizes and has to change with them.
const std::array<std::string_view, 66> Tabelas = {
    "clientes", "dependentes", "produto", "impressoras", "empresa", "formapgto_tipospgto", "formapgto",
    "tabela_desconto", "layoutnf_conf", "notas_fiscais_ped", "meta_usuario_grupo", "medico",
    "substituicao_tributaria", "pedidoeletronico_cod", "baixa_adm", "grupos_empres", "nota_fiscal",
    "medico_especialidade", "grupo_especificacoes", "redf", "sittrib", "classe_terapeutica", "representante",
    "representante_medico", "complanctomov", "grupo", "espec", "principio_ativo", "grupo_precos", "cadofertas",
    "redutor", "premios", "fornece", "fabricantes", "rotas", "gruposcli", "feriado", "concessionarias",
    "grupo_usuario", "operadoras", "grupodespesas", "lote_saida", "lote", "disciplinar_entrada", "patologia",
    "meta_usuario_produto", "metafilial_produto", "paf_req25_r04", "paf_req25_r07", "paf_req25_r06",
    "paf_req25_r02", "remessa_conserto", "usuario", "arqs_efd", "transacao_tef", "titulos_dre_drl", "recarga_rv",
    "historico_padrao", "log_controlados", "demais_docs", "depreciacao_amortizacao", "arqs_efd_pis_cofins",
    "config_tributaria", "config_tributaria_aliq", "apresentacoes", "saldo_credito_icms",
};

const std::array<std::string_view, 13> Tabelas64 = {
    "transacao_cart_pbm", "transacao_cart_pbm_parc", "transacao_pbm_reposicao", "sat_aviso", "sat_cfe",
    "sat_cfe_canc", "sat_log", "altpreco_agend_cabec", "contingencia_nfe", "dav", "acres_custo_entrada",
    "remanejamento", "orcament",
};

NomeDoCatalogo NomeNaOrdem(std::size_t i)
{
    if (i < Tabelas.size())
        return { Tabelas.at(i), false };
    // Position 66 gives Tabelas64's first name, transacao_cart_pbm, and 78 its last, orcament;
    // from 79 on, at() throws std::out_of_range.
    return { Tabelas64.at(i - Tabelas.size()), true };
}

bool TabelaPaf(std::string_view Tabela)
{
    constexpr std::string_view paf = "PAF";
    if (Tabela.size() < paf.size())
        return false;
    for (std::size_t i = 0; i < paf.size(); ++i) {
        // Without the cast, a negative char passed to std::toupper would be undefined behaviour.
        if (std::toupper(static_cast<unsigned char>(Tabela[i])) != paf[i])
            return false;
    }
    return true;
}

bool IguaisSemCaixa(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

std::string TabelaEfetiva(std::string_view Tabela)
{
    return IguaisSemCaixa(Tabela, "paf_req25_r06") ? "paf_req25_r06ex" : std::string(Tabela);
}
