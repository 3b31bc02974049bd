#include "CaixaSimulado.h"

#include "Erros.h"

#include <mysqld_error.h>

#include <cstdio>

namespace {

// The catalogue's key, as the retail system makes it: the counter and the branch in three digits.
std::string chave(const std::string& sequencia, int filial)
{
    char sufixo[16];
    std::snprintf(sufixo, sizeof sufixo, "%03d", filial);
    return sequencia + sufixo;
}

// The first column of the first row; empty when there is none.
std::string primeiro(Connection& c, const std::string& sql)
{
    const ResultRows r = c.query(sql);
    return r.rows.empty() || r.rows[0].empty() || r.rows[0][0].isNull() ? std::string() : r.rows[0][0].toText();
}

} // namespace

CaixaSimulado::CaixaSimulado(const ConnectionSettings& settings, OpcoesDoCaixa opcoes)
    : settings_(settings)
    , opcoes_(std::move(opcoes))
    , conexao_(std::make_unique<Connection>())
{
    if (opcoes_.coluna.empty())
        opcoes_.coluna = opcoes_.tabela + "_id";
    // Here, so that a server out of reach fails the test at once.
    conexao_->open(settings_);
    conexao_->execute("set session autocommit = 1");
    thread_ = std::thread(&CaixaSimulado::rodar, this);
}

CaixaSimulado::~CaixaSimulado()
{
    Cancelar();
}

void CaixaSimulado::Parar()
{
    parar(false);
}

void CaixaSimulado::Cancelar()
{
    parar(true);
}

void CaixaSimulado::parar(bool cancelar)
{
    {
        std::lock_guard trava(mutex_);
        parar_ = true;
        if (cancelar && conexao_)
            conexao_->cancel();
    }
    acordar_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

std::string CaixaSimulado::ultimaFalha() const
{
    std::lock_guard trava(mutex_);
    return ultimaFalha_;
}

void CaixaSimulado::rodar()
{
    for (;;) {
        vender();
        std::unique_lock trava(mutex_);
        if (acordar_.wait_for(trava, opcoes_.periodo, [this] { return parar_.load(); }))
            return;
    }
}

void CaixaSimulado::vender()
{
    try {
        if (!conexao_) {
            auto nova = std::make_unique<Connection>();
            nova->open(settings_);
            // The retail system's own client asks for autocommit, whatever the server's default.
            nova->execute("set session autocommit = 1");
            std::lock_guard trava(mutex_);
            conexao_ = std::move(nova);
            if (parar_)
                return; // too late to be cancelled
        }
        Connection& c = *conexao_;
        if (!opcoes_.tabela.empty()) {
            const std::string onde = " where nome_arquivo = '" + opcoes_.tabela + "'";
            c.execute("update " + opcoes_.sequenciador + " set sequencia = sequencia + 1" + onde);
            const std::string sequencia = primeiro(c, "select sequencia from " + opcoes_.sequenciador + onde);
            if (sequencia.empty())
                throw std::runtime_error(opcoes_.sequenciador + " has no counter for " + opcoes_.tabela);
            std::this_thread::sleep_for(opcoes_.antesDaInsercao);
            try {
                c.execute("insert into " + opcoes_.tabela + " (" + opcoes_.coluna + ") values ('"
                    + chave(sequencia, opcoes_.filial) + "')");
            } catch (const ErroDoServidor& e) {
                if (e.codigo() != ER_DUP_ENTRY)
                    throw;
                ++duplicadas_;
                return;
            }
        }
        if (opcoes_.comNLanc) {
            c.execute("update nlanc set nlanc_id = nlanc_id + 1");
            const std::string numlanc = primeiro(c, "select nlanc_id from nlanc");
            if (numlanc.empty()) {
                // Emptied by the adjustment in progress: the retail system would stop this sale.
                ++falhas_;
                std::lock_guard trava(mutex_);
                ultimaFalha_ = "nlanc is empty";
                return;
            }
            c.execute("insert into movment (numlanc, filial_id) values (" + numlanc + ", "
                + std::to_string(opcoes_.filial) + ")");
        }
        ++vendas_;
    } catch (const std::exception& e) {
        std::lock_guard trava(mutex_);
        conexao_.reset();
        if (parar_)
            return; // cancelled on purpose
        ++falhas_;
        ultimaFalha_ = e.what();
    }
}
