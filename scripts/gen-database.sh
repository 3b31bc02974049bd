#!/usr/bin/env bash
# Generates a demo back-office database with every catalogue table, the sequencer tables,
# nlanc and movment, filled server-side from MariaDB's SEQUENCE engine (on MySQL, which has
# none, from joined digit tables).
#
#   scripts/gen-database.sh [--credentials FILE] [--replace] [--jobs N] [--filiais N] [--loja] DBNAME [SCALE]
#
# Connection: the variables QUORVEL_TEST_HOST, QUORVEL_TEST_PORT, QUORVEL_TEST_USER and
# QUORVEL_TEST_PASSWORD (QUORVEL_TEST_SOCKET, when set, is used instead of host and port), as
# written by scripts/test-server.sh into DIR/credentials.env; --credentials FILE sources such a file.
# SCALE: rows relative to the full size. 1 gives about 10 million rows over 20 branches;
# the default, 0.0005, a few thousand rows over 5 branches (below 0.01 there are 5 branches).
# FILIAL_DEMO (environment, default 1): the branch whose counters the demo puts right.
# --replace drops DBNAME first; without it an existing DBNAME is an error.
# --jobs N: tables filled at the same time (default: up to 4, by processor count).
# --filiais N: branches, 2 to 20 (default: 5 below scale 0.01, else 20), the demo branch first.
# --loja: a store's own database: the demo branch holds 90% of every table's rows (tables
# flagged nodemo excepted), the other branches share the rest; without it the rows go to every
# branch in turn.
set -euo pipefail
# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

usage() {
  echo "uso: $0 [--credentials ARQUIVO] [--replace] [--jobs N] [--filiais N] [--loja] BANCO [ESCALA]" >&2
  exit 2
}


replace=0
jobs=0
filiais=0
store=0
while [ $# -gt 0 ]; do
  case "$1" in
    --credentials)
      [ $# -ge 2 ] || usage
      [ -r "$2" ] || die "não consigo ler $2"
      # shellcheck disable=SC1090
      . "$2"
      shift 2 ;;
    --replace) replace=1; shift ;;
    --jobs)
      [ $# -ge 2 ] || usage
      jobs=$2
      shift 2 ;;
    --filiais)
      [ $# -ge 2 ] || usage
      filiais=$2
      shift 2 ;;
    --loja) store=1; shift ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
if [ $# -lt 1 ] || [ $# -gt 2 ]; then usage; fi
db=$1
scale=${2:-0.0005}
demo=${FILIAL_DEMO:-1}

# Names go into statements verbatim.
[[ "$db" =~ ^[A-Za-z0-9_]{1,64}$ ]] || die "nome de banco inválido: $db (use letras, dígitos e _)"
[[ "$scale" =~ ^([0-9]+([.][0-9]*)?|[.][0-9]+)$ ]] || die "escala inválida: $scale"
awk -v s="$scale" 'BEGIN { exit !(s > 0) }' || die "a escala deve ser maior que zero"
[[ "$demo" =~ ^[0-9]{1,3}$ ]] || die "FILIAL_DEMO deve estar entre 1 e 999"
demo=$((10#$demo))
[ "$demo" -ge 1 ] || die "FILIAL_DEMO deve estar entre 1 e 999"
[[ "$jobs" =~ ^[0-9]+$ ]] || die "--jobs deve ser um número"
[[ "$filiais" =~ ^[0-9]{1,2}$ ]] || die "--filiais deve estar entre 2 e 20"
filiais=$((10#$filiais))
if [ "$filiais" -eq 1 ] || [ "$filiais" -gt 20 ]; then die "--filiais deve estar entre 2 e 20"; fi
if [ "$jobs" -eq 0 ]; then
  jobs=$(nproc 2>/dev/null || echo 1)
  [ "$jobs" -le 4 ] || jobs=4
fi

client=(mariadb --no-defaults --default-character-set=utf8mb4 --batch --skip-column-names)
if [ -n "${QUORVEL_TEST_SOCKET:-}" ]; then
  client+=(--protocol=SOCKET --socket="$QUORVEL_TEST_SOCKET")
else
  client+=(--protocol=TCP --host="${QUORVEL_TEST_HOST:-127.0.0.1}" --port="${QUORVEL_TEST_PORT:-3306}")
fi
[ -n "${QUORVEL_TEST_USER:-}" ] || die "QUORVEL_TEST_USER não definido (use --credentials DIR/credentials.env)"
client+=(--user="$QUORVEL_TEST_USER")
# The environment keeps the password off the command line that ps shows.
export MYSQL_PWD="${QUORVEL_TEST_PASSWORD:-}"

# Branches in the order their rows interleave; the demo branch always comes first.
all_branches=(1 2 7 15 42 3 9 21 33 50 64 77 88 101 120 150 230 317 480 999)
declare -A branch_names=(
  [1]="Drogaria São João - Centro"
  [2]="Drogaria São João - Jardim América"
  [7]="Farmácia Bom Jesus - Vila Nova"
  [15]="Drogaria Ipê - Santa Efigênia"
  [42]="Farmácia Popular - São Cristóvão"
  [3]="Drogaria Boa Saúde - Tijuca"
  [9]="Farmácia N. Sra. Aparecida - Moema"
  [21]="Drogaria Vitória - Boa Viagem"
  [33]="Farmácia Esperança - Itaquera"
  [50]="Drogaria São Judas - Pinheiros"
  [64]="Farmácia do Trabalhador - Méier"
  [77]="Drogaria Central - Campinas"
  [88]="Farmácia Irmãos Araújo - Niterói"
  [101]="Drogaria Saúde & Vida - Curitiba"
  [120]="Farmácia Santa Luzia - Goiânia"
  [150]="Drogaria Paraná - Maringá"
  [230]="Farmácia Açaí - Belém"
  [317]="Drogaria Sertão - Juazeiro"
  [480]="Farmácia Gaúcha - Pelotas"
  [999]="Depósito Central - Guarulhos"
)
[ -n "${branch_names[$demo]:-}" ] || branch_names[$demo]="Drogaria Modelo - Filial $demo"

if [ "$filiais" -gt 0 ]; then
  count=$filiais
elif awk -v s="$scale" 'BEGIN { exit !(s < 0.01) }'; then
  count=5
else
  count=20
fi
branches=("$demo")
for b in "${all_branches[@]}"; do
  [ "${#branches[@]}" -lt "$count" ] || break
  [ "$b" -eq "$demo" ] || branches+=("$b")
done
others=("${branches[@]:1}")

# Rows go to a list of branches in turns: the first branch takes WEIGHT rows of each turn, every
# other branch one. The demo branch of a store's own database takes 90% of them.
own_weight=1
[ "$store" -eq 0 ] || own_weight=$((9 * (count - 1)))

# ELT(position, ...) picks a branch code from the row number without a join.
branch_expr() {
  local shift_by=$1 weight=$2
  shift 2
  local slots=() i list
  for ((i = 1; i < weight; i++)); do slots+=("$1"); done
  slots+=("$@")
  list=$(IFS=,; echo "${slots[*]}")
  echo "CAST(ELT(1 + (s.seq - 1 + $shift_by) % ${#slots[@]}, $list) AS UNSIGNED)"
}

# The row's sequence number within its own branch, from 1.
seq_expr() {
  local weight=$1 n=$2
  if [ "$weight" -eq 1 ]; then
    echo "(s.seq - 1) DIV $n + 1"
  else
    local turn=$((weight + n - 1))
    echo "IF((s.seq - 1) % $turn < $weight, (s.seq - 1) DIV $turn * $weight + (s.seq - 1) % $turn + 1, (s.seq - 1) DIV $turn + 1)"
  fi
}

# One table per line:
# name | key column | key type (B bigint, I int, T varchar) | filial_id (F indexed, f not indexed,
# - absent, x present but naming the next branch) | layout (pk; second:COLUMN, the key after a text
# column; nopk, no key at all; nopkidx, a plain index on the key; composite, primary key (uf, key)) |
# rows at scale 1 | description | flags (seq: a drifted sequencer row; nodemo: no row of the demo branch)
catalogue='
clientes|clientes_id|B|F|pk|300000|Cliente|seq
dependentes|dependentes_id|B|f|pk|50000|Dependente|seq
produto|produto_id|B|F|pk|300000|Produto|seq
impressoras|impressoras_id|I|f|pk|500|Impressora|
empresa|codigo|I|F|pk|200|Empresa conveniada|seq
formapgto_tipospgto|formapgto_tipospgto_id|B|F|pk|1000|Tipo de pagamento|
formapgto|formapgto_id|I|F|pk|500|Forma de pagamento|seq
tabela_desconto|tabela_desconto_id|B|-|pk|2000|Tabela de desconto|
layoutnf_conf|layoutnf_conf_id|I|-|pk|200|Layout de nota fiscal|nodemo
notas_fiscais_ped|notas_fiscais_ped_id|B|F|pk|200000|Pedido de nota fiscal|seq
meta_usuario_grupo|meta_usuario_grupo_id|B|f|pk|5000|Meta por grupo|
medico|medico_id|B|-|second:crm|50000|Médico|seq
substituicao_tributaria|substituicao_tributaria_id|B|F|pk|2000|Substituição tributária|
pedidoeletronico_cod|codigo|T|F|pk|20000|Pedido eletrônico|seq
baixa_adm|baixa_adm_id|B|F|pk|100000|Baixa administrativa|seq
grupos_empres|grupos_empres_id|I|-|pk|300|Grupo de empresas|
nota_fiscal|nota_fiscal_id|B|F|pk|1000000|Nota fiscal|seq
medico_especialidade|id|B|-|pk|3000|Área de atuação médica|
grupo_especificacoes|grupo_especificacoes_id|I|-|pk|500|Característica de grupo|
redf|redf_id|B|F|nopk|5000|Redução Z|
sittrib|sittrib_id|I|-|pk|200|Situação tributária|nodemo
classe_terapeutica|classe_terapeutica_id|I|-|pk|1000|Classe terapêutica|
representante|representante_id|B|f|pk|2000|Representante|
representante_medico|representante_medico_id|B|f|pk|20000|Visita de representante|
complanctomov|complanctomov_id|B|F|pk|20000|Complemento de lançamento|seq
grupo|grupo_id|I|-|pk|300|Grupo de produtos|
espec|espec_id|I|-|pk|500|Característica|
principio_ativo|principio_ativo_id|B|-|pk|5000|Princípio ativo|
grupo_precos|grupo_precos_id|B|F|pk|2000|Grupo de preços|
cadofertas|cadofertas_id|B|F|pk|20000|Oferta|seq
redutor|redutor_id|I|f|pk|300|Redutor|
premios|premios_id|B|F|pk|5000|Prêmio|
fornece|fornece_id|B|f|pk|10000|Fornecedor|seq
fabricantes|fabricantes_id|B|-|pk|3000|Fabricante|
rotas|rotas_id|I|F|pk|300|Rota de entrega|nodemo
gruposcli|gruposcli_id|I|-|pk|300|Grupo de clientes|
feriado|id|I|-|pk|300|Feriado|
concessionarias|concessionarias_id|I|f|pk|300|Concessionária|
grupo_usuario|grupo_usuario_id|I|F|pk|300|Grupo de usuários|
operadoras|operadoras_id|I|-|pk|300|Operadora de cartão|
grupodespesas|grupodespesas_id|I|F|pk|500|Grupo de despesas|
lote_saida|lote_saida_id|B|F|pk|600000|Saída de lote|seq
lote|lote_id|B|F|pk|150000|Lote|seq
disciplinar_entrada|disciplinar_entrada_id|B|F|pk|30000|Entrada de controlado|
patologia|patologia_id|I|-|pk|1000|Patologia|
meta_usuario_produto|meta_usuario_produto_id|B|F|pk|100000|Meta por produto|
metafilial_produto|metafilial_produto_id|B|F|pk|100000|Meta da filial por produto|
paf_req25_r04|paf_req25_r04_id|B|F|pk|200000|Cupom fiscal (R04)|seq
paf_req25_r07|paf_req25_r07_id|B|x|pk|150000|Meio de pagamento (R07)|
paf_req25_r06|paf_req25_r06_id|B|F|pk|100000|Outro documento (R06)|
paf_req25_r02|paf_req25_r02_id|B|F|pk|100000|Redução Z (R02)|
remessa_conserto|remessa_conserto_id|B|F|pk|10000|Remessa para conserto|
usuario|codigo|I|F|second:login|2000|Usuário|seq
arqs_efd|arqs_efd_id|T|F|pk|5000|Arquivo EFD|
transacao_tef|transacao_tef_id|B|F|pk|500000|Transação TEF|seq
titulos_dre_drl|titulos_dre_drl_id|B|-|pk|30000|Título DRE/DRL|
recarga_rv|recarga_rv_id|B|F|pk|50000|Recarga de celular|
historico_padrao|historico_padrao_id|I|-|pk|2000|Histórico padrão|
log_controlados|log_controlados_id|B|F|nopkidx|300000|Registro de controlado|seq
demais_docs|demais_docs_id|B|F|pk|50000|Outro documento fiscal|
depreciacao_amortizacao|depreciacao_amortizacao_id|B|F|pk|5000|Depreciação|
arqs_efd_pis_cofins|arqs_efd_pis_cofins_id|B|F|pk|5000|Arquivo EFD PIS/COFINS|nodemo
config_tributaria|config_tributaria_id|B|F|pk|5000|Configuração tributária|
config_tributaria_aliq|config_tributaria_aliq_id|B|F|composite|30000|Alíquota por UF|
apresentacoes|apresentacoes_id|B|-|pk|20000|Apresentação|
saldo_credito_icms|saldo_credito_icms_id|B|F|pk|5000|Saldo de crédito de ICMS|
transacao_cart_pbm|transacao_cart_pbm_id|B|F|pk|200000|Transação PBM|seq
transacao_cart_pbm_parc|transacao_cart_pbm_parc_id|B|F|pk|200000|Parcela PBM|
transacao_pbm_reposicao|transacao_pbm_reposicao_id|B|F|pk|50000|Reposição PBM|
sat_aviso|sat_aviso_id|B|F|pk|20000|Aviso do SAT|nodemo
sat_cfe|sat_cfe_id|B|F|pk|1000000|CF-e SAT|seq
sat_cfe_canc|sat_cfe_canc_id|B|F|pk|50000|Cancelamento de CF-e|seq
sat_log|sat_log_id|B|F|pk|300000|Registro do SAT|
altpreco_agend_cabec|altpreco_agend_cabec_id|B|F|pk|50000|Alteração de preço agendada|
contingencia_nfe|contingencia_nfe_id|B|F|pk|20000|Contingência de NF-e|
dav|dav_id|B|F|pk|700000|DAV|seq
acres_custo_entrada|acres_custo_entrada_id|B|f|pk|50000|Acréscimo de custo|
remanejamento|remanejamento_id|B|F|pk|100000|Remanejamento|seq
orcament|orcament_id|B|F|pk|700000|Orçamento|seq
paf_req25_r06ex|paf_req25_r06ex_id|B|F|pk|100000|Outro documento (R06 ex)|seq
'
# Whose sequencer row goes to sequenciador64 (the second list, and the PAF names).
seq64_names=" transacao_cart_pbm transacao_cart_pbm_parc transacao_pbm_reposicao sat_aviso sat_cfe \
sat_cfe_canc sat_log altpreco_agend_cabec contingencia_nfe dav acres_custo_entrada remanejamento \
orcament paf_req25_r04 paf_req25_r06ex "
movment_weight=2000000

rows_for() {
  awk -v w="$1" -v s="$scale" -v min="$((4 * count))" \
    'BEGIN { n = int(w * s + 0.5); if (n < min) n = min; printf "%d", n }'
}

ufs="'SP','RJ','MG','PR','RS','BA','PE','GO','PA','CE'"

# SQL that creates and fills one table.
table_sql() {
  local idx=$1 name=$2 key=$3 type=$4 filial=$5 layout=$6 weight=$7 desc=$8 flags=$9
  local rows n_br br_expr filial_expr key_sql key_expr base seq own=$own_weight
  rows=$(rows_for "$weight")
  local list=("${branches[@]}")
  [[ ",$flags," != *,nodemo,* ]] || { list=("${others[@]}"); own=1; }
  n_br=${#list[@]}
  # Sequence numbers of different tables start at different places.
  base=$(( (idx * 137) % 900 ))
  if [ "$type" = I ]; then
    # An INT key holds sequence numbers below about 2.1 million.
    local cap=$(( (own + n_br - 1) * (2000000 - base) / own ))
    [ "$rows" -le "$cap" ] || rows=$cap
  fi
  br_expr=$(branch_expr 0 "$own" "${list[@]}")
  seq=$(seq_expr "$own" "$n_br")
  key_expr="($seq + $base) * 1000 + $br_expr"
  case "$type" in
    B) key_sql="BIGINT NOT NULL" ;;
    I) key_sql="INT NOT NULL" ;;
    T) key_sql="VARCHAR(20) NOT NULL"; key_expr="CAST($key_expr AS CHAR)" ;;
  esac
  filial_expr=$br_expr
  [ "$filial" != x ] || filial_expr=$(branch_expr 1 "$own" "${list[@]}")

  local cols=() vals=() keys=()
  case "$layout" in
    second:*)
      local first=${layout#second:}
      cols+=("$first VARCHAR(20) NOT NULL")
      vals+=("CONCAT('${first^^}', s.seq)")
      cols+=("$key $key_sql")
      keys+=("PRIMARY KEY ($key)") ;;
    composite)
      cols+=("$key $key_sql" "uf CHAR(2) NOT NULL")
      vals+=("ELT(1 + s.seq % 10, $ufs)")
      keys+=("PRIMARY KEY (uf, $key)") ;;
    nopk) cols+=("$key $key_sql") ;;
    nopkidx)
      cols+=("$key $key_sql")
      keys+=("KEY ix_${name}_chave ($key)") ;;
    pk)
      cols+=("$key $key_sql")
      keys+=("PRIMARY KEY ($key)") ;;
    *) die "layout desconhecido: $layout" ;;
  esac
  # Column list of the INSERT in table order; the key's value goes where the key column is.
  local insert_cols=() insert_vals=()
  case "$layout" in
    second:*) insert_cols=("${layout#second:}" "$key"); insert_vals=("${vals[0]}" "$key_expr") ;;
    composite) insert_cols=("$key" uf); insert_vals=("$key_expr" "${vals[0]}") ;;
    *) insert_cols=("$key"); insert_vals=("$key_expr") ;;
  esac
  case "$filial" in
    F|f|x)
      cols+=("filial_id INT NOT NULL")
      insert_cols+=(filial_id)
      insert_vals+=("$filial_expr")
      [ "$filial" = f ] || keys+=("KEY ix_${name}_filial (filial_id)") ;;
  esac
  cols+=("descricao VARCHAR(80) NOT NULL" "data_cadastro DATETIME NOT NULL" "valor DECIMAL(12,2) NOT NULL")
  insert_cols+=(descricao data_cadastro valor)
  insert_vals+=(
    "CONCAT('$desc ', $seq + $base)"
    "TIMESTAMP'2019-01-01 08:00:00' + INTERVAL (s.seq * 7) MINUTE"
    "((s.seq * 7919) % 100000) / 100"
  )

  local all=("${cols[@]}" "${keys[@]}")
  local IFS=,
  printf 'CREATE TABLE %s (%s) ENGINE=InnoDB;\n' "$name" "${all[*]}"
  printf 'BEGIN;\nINSERT INTO %s (%s) SELECT %s FROM %s s;\nCOMMIT;\n' \
    "$name" "${insert_cols[*]}" "${insert_vals[*]}" "$(numbers_to "$rows")"
}

# SQL that writes a too-low sequencer row, found as the program itself finds the last key.
sequencer_sql() {
  local idx=$1 name=$2 key=$3 filial=$4
  local target=sequenciador drift where
  [[ "$seq64_names" != *" $name "* ]] || target=sequenciador64
  drift=$(( (idx * 7) % 40 ))
  where="$key LIKE '%$(printf '%03d' "$demo")'"
  case "$filial" in F|f) where+=" AND filial_id = $demo" ;; esac
  # A small last key drops to half rather than to zero.
  printf "INSERT INTO %s (nome_arquivo, sequencia) SELECT '%s', CAST(IF(v > %s, v - %s, v DIV 2) AS CHAR) FROM (SELECT COALESCE(CAST(SUBSTRING(MAX(%s), 1, LENGTH(MAX(%s)) - 3) AS SIGNED), 0) AS v FROM %s WHERE %s) u;\n" \
    "$target" "$name" "$drift" "$drift" "$key" "$key" "$name" "$where"
}

session_sql() {
  echo "SET SESSION unique_checks = 0, foreign_key_checks = 0;"
  echo "USE \`$db\`;"
}

# The database itself and the tables outside the catalogue.
setup_sql() {
  if [ "$replace" -eq 1 ]; then
    echo "DROP DATABASE IF EXISTS \`$db\`;"
  fi
  echo "CREATE DATABASE \`$db\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;"
  session_sql
  echo "CREATE TABLE filial (filial_id INT NOT NULL PRIMARY KEY, nome VARCHAR(60) NOT NULL) ENGINE=InnoDB;"
  local b values=()
  for b in "${branches[@]}"; do
    values+=("($b, '${branch_names[$b]}')")
  done
  (IFS=,; echo "INSERT INTO filial (filial_id, nome) VALUES ${values[*]};")
  echo "CREATE TABLE sequenciador (nome_arquivo VARCHAR(60) NOT NULL PRIMARY KEY, sequencia VARCHAR(30)) ENGINE=InnoDB;"
  echo "CREATE TABLE sequenciador64 (nome_arquivo VARCHAR(60) NOT NULL PRIMARY KEY, sequencia VARCHAR(30)) ENGINE=InnoDB;"
  # Rows the program never touches, as a real sequencer has.
  echo "INSERT INTO sequenciador VALUES ('caixa', '118'), ('cheque', '4031'), ('contas_receber', '20517');"
  echo "INSERT INTO sequenciador64 VALUES ('cupom_eletronico', '88120');"
  echo "CREATE TABLE nlanc (nlanc_id BIGINT NOT NULL PRIMARY KEY) ENGINE=InnoDB;"
}

movment_sql() {
  local rows n_br br_expr seq
  rows=$(rows_for "$movment_weight")
  n_br=${#branches[@]}
  br_expr=$(branch_expr 0 "$own_weight" "${branches[@]}")
  seq=$(seq_expr "$own_weight" "$n_br")
  echo "CREATE TABLE movment (movment_id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, numlanc BIGINT NOT NULL," \
       "filial_id INT NOT NULL, data_movimento DATETIME NOT NULL, historico VARCHAR(60) NOT NULL," \
       "valor DECIMAL(12,2) NOT NULL, KEY ix_movment_filial (filial_id)) ENGINE=InnoDB;"
  # Two lines per entry number, numbered per branch.
  printf 'BEGIN;\nINSERT INTO movment (movment_id, numlanc, filial_id, data_movimento, historico, valor) SELECT s.seq, (%s - 1) DIV 2 + 1, %s, %s, %s, %s FROM %s s;\nCOMMIT;\n' \
    "$seq" "$br_expr" \
    "TIMESTAMP'2019-01-01 08:00:00' + INTERVAL (s.seq * 3) MINUTE" \
    "ELT(1 + s.seq % 4, 'Venda à vista', 'Venda a prazo', 'Recebimento de título', 'Pagamento a fornecedor')" \
    "((s.seq * 6151) % 500000) / 100" "$(numbers_to "$rows")"
}

# The counter a little behind the demo branch's last entry.
nlanc_sql() {
  echo "INSERT INTO nlanc (nlanc_id) SELECT GREATEST(0, COALESCE(MAX(numlanc), 0) - 5) FROM movment WHERE filial_id = $demo;"
}

run_sql() {
  "${client[@]}"
}

# The rows 1 to N in a column seq: MariaDB's sequence table, else digit tables joined.
numbers_to() {
  local n=$1 place=1 i=0 sum="" from=""
  if [ "$sequence_engine" -eq 1 ]; then
    printf 'seq_1_to_%s' "$n"
    return
  fi
  local digits="(SELECT 0 d UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9)"
  while [ "$place" -lt "$n" ]; do
    sum+="${sum:+ + }d$i.d * $place"
    from+="${from:+, }$digits d$i"
    place=$((place * 10))
    i=$((i + 1))
  done
  if [ -z "$sum" ]; then
    if [ "$n" -ge 1 ]; then printf '(SELECT 1 AS seq)'; else printf '(SELECT 1 AS seq FROM DUAL WHERE 1 = 0)'; fi
    return
  fi
  printf '(SELECT %s + 1 AS seq FROM %s WHERE %s < %s)' "$sum" "$from" "$sum" "$n"
}

started=$(date +%s.%N)

version=$(echo "SELECT VERSION();" | run_sql) || die "não foi possível falar com o servidor"
sequence_engine=0
[[ "$version" != *MariaDB* ]] || sequence_engine=1

if [ "$replace" -eq 0 ]; then
  exists=$(echo "SHOW DATABASES LIKE '$db';" | run_sql) || die "não foi possível falar com o servidor"
  [ -z "$exists" ] || die "o banco $db já existe (use --replace para recriá-lo)"
fi
setup_sql | run_sql

# Work items: the catalogue lines and movment, biggest first so the jobs end together.
work=$(
  {
    idx=0
    while IFS='|' read -r name key type filial layout weight desc flags; do
      [ -n "$name" ] || continue
      idx=$((idx + 1))
      echo "$weight|t|$idx|$name|$key|$type|$filial|$layout|$desc|$flags"
    done <<<"$catalogue"
    echo "$movment_weight|m"
  } | sort -t'|' -k1,1nr
)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for ((j = 0; j < jobs; j++)); do session_sql >"$tmp/job$j.sql"; done
j=0
while IFS='|' read -r weight kind idx name key type filial layout desc flags; do
  if [ "$kind" = m ]; then
    movment_sql >>"$tmp/job$j.sql"
  else
    table_sql "$idx" "$name" "$key" "$type" "$filial" "$layout" "$weight" "$desc" "$flags" >>"$tmp/job$j.sql"
  fi
  j=$(( (j + 1) % jobs ))
done <<<"$work"

pids=()
for ((j = 0; j < jobs; j++)); do
  run_sql <"$tmp/job$j.sql" >"$tmp/job$j.out" 2>&1 &
  pids+=("$!")
done
failed=0
for ((j = 0; j < jobs; j++)); do
  if ! wait "${pids[$j]}"; then
    cat "$tmp/job$j.out" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || die "falha ao preencher as tabelas do banco $db"

{
  session_sql
  idx=0
  while IFS='|' read -r name key type filial layout weight desc flags; do
    [ -n "$name" ] || continue
    idx=$((idx + 1))
    [[ ",$flags," != *,seq,* ]] || sequencer_sql "$idx" "$name" "$key" "$filial"
  done <<<"$catalogue"
  nlanc_sql
} | run_sql

total=$(echo "SELECT SUM(table_rows) FROM information_schema.tables WHERE table_schema = '$db';" | run_sql)
elapsed=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
layout="filial de demonstração $demo"
[ "$store" -eq 0 ] || layout="loja: filial $demo com 90% das linhas"
echo "gen-database: banco $db criado (escala $scale, ${#branches[@]} filiais, $layout," \
     "cerca de $total linhas, ${elapsed} s)"
