#!/usr/bin/env bash
# The Windows package under wine, against the test server, beside the Linux build.
#
#   bash tests/windows/wine.sh CASE ZIP LINUX_BUILD_DIR
#
# CASE:
#   atualizar       the packaged quorvel.exe (an ed25519 account, an accented password scrambled
#                   by the Linux quorvel-senha) opens its window and runs Alt+A on one database;
#                   the Linux quorvel (the same account, its password scrambled by
#                   quorvel-senha.exe) does the same on an identical one; both sequencer tables
#                   must come out equal, and changed.
#   login_recusado  a wrong password: quorvel.exe shows the same boxes as the Linux quorvel,
#                   in the same order, and then its main window.
#   console         quorvel-cli.exe on one database and the Linux quorvel-cli on an identical one
#                   give the same JSON report; its log comes out in UTF-8, it leaves its record in
#                   registros\, and a refused branch exits 3; so does a folder of two stores
#                   (--lojas), one of them refused, each with its JSON line and its record.
#   mysql_sha2      against a MySQL server of the matrix's kind of its own, in a network namespace
#                   of its own (root; skipped, status 77, otherwise): caching_sha2_password
#                   accounts, their logins forgotten (FLUSH PRIVILEGES) before each run, with an
#                   ASCII password, an accented one the account knows in UTF-8 and one it knows in
#                   Windows-1252; quorvel-cli.exe plain and with --nlanc, and quorvel.exe with
#                   Alt+A, must write the rows the Linux quorvel-cli writes on an identical database.
#
# The zip is unpacked into an empty C:\ of a new wine prefix whose Z: drive (the Linux file
# system) is removed, so only what the package carries can load. Each run has its own Xvfb,
# openbox and prefix; the prefix's wineserver is stopped however the test ends. Needs the
# QUORVEL_TEST_* variables of a server on 127.0.0.1:3306, the program's fixed port, with the
# auth_ed25519 plugin (scripts/test.sh starts one). QUORVEL_WINE_SCREENSHOT=FILE keeps a picture
# of the Windows window after the run (scripts/screenshot.sh).
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/../../scripts/lib/common.sh
. "$HERE/../../scripts/lib/common.sh"
TITLE='Quorvel Versão 2.2.2.0'
BOX_TITLE='Quorvel'
NOT_FOUND_TITLE='Tabelas não encontradas'
# An accented password: the Windows build scrambles it in Windows-1252, as the store's files.
PASSWORD='Ação São João 7'
DROPPED_TABLE=rotas

[ $# -eq 3 ] || die "uso: $0 atualizar|login_recusado|console|mysql_sha2 ZIP PASTA_DO_BUILD_LINUX"
case_name=$1
zip_file=$2
linux_build=$3
case "$case_name" in atualizar|login_recusado|console|mysql_sha2) ;; *) die "caso desconhecido: $case_name" ;; esac
# The program's port is the test command's server's: this one gets a network of its own.
if [ "$case_name" = mysql_sha2 ] && [ -z "${QUORVEL_WINE_MYSQL:-}" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    say "IGNORADO: o servidor MySQL do teste roda com chroot num namespace de rede próprio, o que pede root"
    exit 77
  fi
  exec unshare -n -- env QUORVEL_WINE_MYSQL=rede bash "$0" "$@"
fi
if [ "${QUORVEL_WINE_MYSQL:-}" = rede ]; then
  ip link set lo up
  with_server 3306 --general-log --kind mysql -- env QUORVEL_WINE_MYSQL=servidor bash "$0" "$@"
  exit $?
fi
[ -f "$zip_file" ] || die "o pacote $zip_file não existe; rode scripts/package-windows.sh (scripts/test.sh o faz)"
for v in QUORVEL_TEST_HOST QUORVEL_TEST_PORT QUORVEL_TEST_USER QUORVEL_TEST_PASSWORD; do
  [ -n "${!v:-}" ] || die "$v não está definida: rode pelo scripts/test.sh, que sobe o servidor de teste"
done
[ "$QUORVEL_TEST_HOST:$QUORVEL_TEST_PORT" = 127.0.0.1:3306 ] ||
  die "o programa só conecta na porta 3306; o servidor de teste está em $QUORVEL_TEST_HOST:$QUORVEL_TEST_PORT"
LINUX_APP=$linux_build/app/quorvel
LINUX_SENHA=$linux_build/app/senha/quorvel-senha
if [ ! -x "$LINUX_APP" ] || [ ! -x "$LINUX_SENHA" ]; then
  die "o build Linux em $linux_build não tem quorvel e quorvel-senha"
fi
for tool in wine wineboot wineserver Xvfb openbox wmctrl xdotool import unzip; do
  command -v "$tool" >/dev/null || die "$tool não encontrado; rode scripts/install-deps.sh"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-wine.XXXXXX")
tag=qw$$_$RANDOM
databases=()
account=""

# Wine's own errors only for DLLs that do not load.
export WINEPREFIX=$work/prefix WINEDEBUG=-all,err+module WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset QT_QPA_PLATFORM

cleanup() {
  local status=$?
  wineserver -k >/dev/null 2>&1 || true
  stop_display
  local db
  for db in "${databases[@]}"; do sql "" "DROP DATABASE IF EXISTS \`$db\`" >/dev/null 2>&1 || true; done
  [ -z "$account" ] || sql "" "DROP USER IF EXISTS '$account'@'%'" >/dev/null 2>&1 || true
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

sql() {
  local db=$1
  shift
  MYSQL_PWD=$QUORVEL_TEST_PASSWORD mariadb --no-defaults --protocol=TCP --host="$QUORVEL_TEST_HOST" \
    --port="$QUORVEL_TEST_PORT" --user="$QUORVEL_TEST_USER" --default-character-set=utf8mb4 \
    --batch --skip-column-names ${db:+"$db"} -e "$*"
}

# --- the windows ------------------------------------------------------------------------------

# "ID TITLE" of every managed window.
windows_now() {
  wmctrl -l 2>/dev/null | sed -n 's/^\(0x[0-9a-f]*\) \+-\?[0-9]\+ \+[^ ]\+ \(.*\)$/\1 \2/p'
}

# The id of a window whose title is exactly TITLE, other than the ids given after it.
window_titled() {
  local title=$1 id rest
  shift
  while read -r id rest; do
    [ "$rest" = "$title" ] || continue
    [[ " $* " == *" $id "* ]] && continue
    echo "$id"
    return 0
  done < <(windows_now)
  return 1
}

# Waits up to SECONDS for such a window; prints its id.
wait_window() {
  local title=$1 seconds=$2 what=$3
  shift 3
  if ! wait_for $((seconds * 10)) window_titled "$title" "$@"; then
    snapshot "$case_name"
    die "$what: nenhuma janela \"$title\" em $seconds s (janelas: $(windows_now | cut -d' ' -f2- | paste -sd'|'))"
  fi
}

window_gone() {
  ! windows_now | grep -q "^$1 "
}

wait_gone() {
  local id=$1 seconds=$2 what=$3
  wait_for $((seconds * 10)) window_gone "$id" || die "$what: a janela $id não fechou em $seconds s"
}

press() {
  local id=$1
  shift
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  sleep 0.3
  xdotool key --clearmodifiers "$@"
}

# The whole screen, kept beside the Linux build when a step fails.
snapshot() {
  local file=$linux_build/tests/windows/falha-$1.png
  mkdir -p "$(dirname "$file")"
  if import -window root "$file" 2>/dev/null; then
    say "tela no momento da falha: $file"
  fi
}

# The first box a program showed, kept beside the Linux build.
keep_box() {
  local file=$linux_build/tests/windows/falha-$case_name-$1.png
  mkdir -p "$(dirname "$file")"
  if cp "$work/caixa-$1-1.png" "$file" 2>/dev/null; then
    say "a primeira caixa: $file"
  fi
}

# --- the programs -----------------------------------------------------------------------------

setup_wine() {
  say "criando o prefixo do wine"
  wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; die "wineboot -i falhou"; }
  wineserver -w
  local fonts=$WINEPREFIX/drive_c/windows/Fonts
  [ -d "$fonts" ] || die "o prefixo novo não tem C:\\windows\\Fonts"
  # Debian's wine leaves its own fonts out of a new prefix.
  cp /usr/share/wine/fonts/* "$fonts/"
  /usr/bin/python3 "$HERE/arial.py" "$fonts" || die "não foi possível criar as fontes Arial"
  # Nothing outside the prefix: a DLL the package lacks cannot be found elsewhere.
  rm -f "$WINEPREFIX/dosdevices/z:"
  mkdir -p "$WINEPREFIX/drive_c/Quorvel"
  unzip -q "$zip_file" -d "$work/unzip"
  local folder
  folder=$(find "$work/unzip" -mindepth 1 -maxdepth 1 -type d)
  if [ "$(printf '%s\n' "$folder" | wc -l)" -ne 1 ] || [ ! -f "$folder/quorvel.exe" ]; then
    die "o pacote não tem uma pasta única com quorvel.exe"
  fi
  mv "$folder"/* "$WINEPREFIX/drive_c/Quorvel/"
  WIN_DIR=$WINEPREFIX/drive_c/Quorvel
}

setup_linux() {
  LINUX_DIR=$work/linux
  [ -d "$linux_build/app/plugin" ] || die "falta $linux_build/app/plugin (os plugins de autenticação)"
  copy_program "$linux_build" "$LINUX_DIR"
}

# The Windows scrambler, reading the password on stdin like the Linux one.
windows_senha() {
  (cd "$WIN_DIR" && exec wine 'C:\Quorvel\quorvel-senha.exe')
}

# Starts one build's program from its own folder; sets APP_PID.
start_program() {
  local which=$1
  if [ "$which" = windows ]; then
    (cd "$WIN_DIR" && exec wine 'C:\Quorvel\quorvel.exe') >"$work/app-windows.log" 2>&1 &
  else
    "$LINUX_DIR/quorvel" >"$work/app-linux.log" 2>&1 &
  fi
  APP_PID=$!
  display_pids+=("$APP_PID")
}

program_gone() {
  ! kill -0 "$APP_PID" 2>/dev/null
}

wait_exit() {
  local which=$1
  wait_for 300 program_gone || die "$which: o programa não terminou em 30 s depois de fechar a janela"
  wait "$APP_PID" 2>/dev/null || true
  [ "$which" != windows ] || wineserver -w
}

# The boxes a program shows before its main window settles, dismissed one by one with Enter;
# prints one line a box. The window counts as settled once no box has come for SETTLE seconds.
boxes_until_window() {
  local which=$1 settle=$2 seen=() main="" quiet=0 box
  for ((i = 0; i < 600; i++)); do
    if box=$(window_titled "$BOX_TITLE" "${seen[@]}"); then
      seen+=("$box")
      echo "caixa"
      # Its text can only be read by eye: the Windows Qt has no accessibility bridge here.
      sleep 0.3
      import -window root "$work/caixa-$which-${#seen[@]}.png" 2>/dev/null || true
      press "$box" Return
      wait_gone "$box" 20 "$which"
      quiet=0
      continue
    fi
    [ -n "$main" ] || main=$(window_titled "$TITLE") || main=""
    [ -n "$main" ] || program_alive "$which"
    if [ -n "$main" ]; then
      quiet=$((quiet + 1))
      [ "$quiet" -lt $((settle * 10)) ] || { echo "janela"; return 0; }
    fi
    sleep 0.1
  done
  snapshot "$case_name"
  die "$which: a janela principal não se firmou em 60 s"
}

# A program that ended before its window opened: a DLL missing from the package, say.
program_alive() {
  kill -0 "$APP_PID" 2>/dev/null && return 0
  tail -n 20 "$work/app-$1.log" >&2
  die "$1: o programa terminou sem abrir a janela principal"
}

# Opens the program, runs the update with Alt+A and closes it.
run_update() {
  local which=$1 boxes main dialog
  start_program "$which"
  boxes=$(boxes_until_window "$which" 2)
  if [ "$boxes" != janela ]; then
    keep_box "$which"
    die "$which: caixas antes da janela principal com uma conta válida: o login falhou (veja a tela)"
  fi
  main=$(window_titled "$TITLE")
  say "$which: janela \"$TITLE\" aberta; Alt+A"
  press "$main" alt+a
  dialog=$(wait_window "$NOT_FOUND_TITLE" 60 "$which: fim da atualização")
  press "$dialog" Escape
  wait_gone "$dialog" 20 "$which"
  if [ "$which" = windows ]; then
    sleep 0.5
    mkdir -p "$linux_build/tests/windows"
    import -window "$main" -frame "$linux_build/tests/windows/janela-wine.png" 2>/dev/null || true
    [ -z "${QUORVEL_WINE_SCREENSHOT:-}" ] || cp "$linux_build/tests/windows/janela-wine.png" "$QUORVEL_WINE_SCREENSHOT"
  fi
  if window_titled "$BOX_TITLE" >/dev/null; then
    snapshot "$case_name-$which"
    die "$which: a atualização terminou com uma caixa de erro (veja a tela)"
  fi
  press "$main" alt+F4
  wait_gone "$main" 30 "$which"
  wait_exit "$which"
}

sequencers() {
  sql "$1" "SELECT 'sequenciador', nome_arquivo, sequencia FROM sequenciador
            UNION ALL SELECT 'sequenciador64', nome_arquivo, sequencia FROM sequenciador64 ORDER BY 1, 2"
}

# --- the cases --------------------------------------------------------------------------------

case_atualizar() {
  local a=${tag}_win b=${tag}_lin
  databases=("$a" "$b")
  say "gerando dois bancos idênticos"
  bash "$ROOT/scripts/gen-database.sh" "$a" >/dev/null || die "gen-database.sh falhou"
  sql "$a" "DROP TABLE $DROPPED_TABLE"
  sql "" "CREATE DATABASE \`$b\` CHARACTER SET utf8mb4"
  MYSQL_PWD=$QUORVEL_TEST_PASSWORD mariadb-dump --no-defaults --protocol=TCP --host="$QUORVEL_TEST_HOST" \
    --port="$QUORVEL_TEST_PORT" --user="$QUORVEL_TEST_USER" --default-character-set=utf8mb4 "$a" |
    MYSQL_PWD=$QUORVEL_TEST_PASSWORD mariadb --no-defaults --protocol=TCP --host="$QUORVEL_TEST_HOST" \
      --port="$QUORVEL_TEST_PORT" --user="$QUORVEL_TEST_USER" --default-character-set=utf8mb4 "$b" ||
    die "não foi possível copiar $a para $b"
  local before
  before=$(sequencers "$a")
  [ "$before" = "$(sequencers "$b")" ] || die "os dois bancos não saíram iguais"

  account=$tag
  sql "" "SELECT 1 FROM information_schema.plugins WHERE plugin_name = 'ed25519' AND plugin_status = 'ACTIVE'" |
    grep -q 1 || die "o servidor de teste não tem o plugin ed25519 ativo (scripts/test-server.sh o carrega de $(quorvel_server_plugin_dir))"
  sql "" "CREATE USER '$account'@'%' IDENTIFIED VIA ed25519 USING PASSWORD('$PASSWORD');
          GRANT ALL ON \`$a\`.* TO '$account'@'%'; GRANT ALL ON \`$b\`.* TO '$account'@'%'"

  # Each build reads the other's scrambled text.
  write_ini "$WIN_DIR/sistema_vora.ini" "$a" "$account" "$PASSWORD" 1 "$LINUX_SENHA"
  write_ini "$LINUX_DIR/sistema_vora.ini" "$b" "$account" "$PASSWORD" 1 windows_senha

  run_update windows
  run_update linux

  local win lin
  win=$(sequencers "$a")
  lin=$(sequencers "$b")
  if [ "$win" != "$lin" ]; then
    diff <(echo "$win") <(echo "$lin") >&2 || true
    die "os sequenciadores do Windows (<) e do Linux (>) diferem"
  fi
  [ "$win" != "$before" ] || die "a atualização não mudou nenhum sequenciador"
  say "OK: sequenciador e sequenciador64 iguais nos dois builds ($(echo "$win" | wc -l) entradas)"
}

case_login_recusado() {
  local db=${tag}_rec
  databases=("$db")
  sql "" "CREATE DATABASE \`$db\`"
  write_ini "$WIN_DIR/sistema_vora.ini" "$db" "$QUORVEL_TEST_USER" 'senha errada' 1 "$LINUX_SENHA"
  write_ini "$LINUX_DIR/sistema_vora.ini" "$db" "$QUORVEL_TEST_USER" 'senha errada' 1 "$LINUX_SENHA"
  local seen=() boxes
  for which in linux windows; do
    start_program "$which"
    boxes=$(boxes_until_window "$which" 3)
    seen+=("${boxes//$'\n'/ }")
    press "$(window_titled "$TITLE")" alt+F4
    wait_exit "$which"
  done
  [[ "${seen[0]}" == caixa*janela ]] || die "Linux: esperava caixas e depois a janela, vi: ${seen[0]}"
  [ "${seen[1]}" = "${seen[0]}" ] || die "Windows mostrou \"${seen[1]}\", o Linux \"${seen[0]}\""
  say "OK: login recusado mostra \"${seen[1]}\" nos dois builds"
}

# quorvel-cli.exe as a script runs it, beside the Linux one.
case_console() {
  local a=${tag}_cwin b=${tag}_clin db status=0
  databases=("$a" "$b")
  [ -x "$linux_build/cli/quorvel-cli" ] || die "o build Linux em $linux_build não tem cli/quorvel-cli"
  cp "$linux_build/cli/quorvel-cli" "$LINUX_DIR/"
  for db in "$a" "$b"; do
    store_database "$db"
    sql "$db" "CREATE TABLE dav (dav_id bigint primary key); INSERT INTO dav VALUES (8001)"
  done
  write_ini "$WIN_DIR/sistema_vora.ini" "$a" "$QUORVEL_TEST_USER" "$QUORVEL_TEST_PASSWORD" 1 "$LINUX_SENHA"
  write_ini "$LINUX_DIR/sistema_vora.ini" "$b" "$QUORVEL_TEST_USER" "$QUORVEL_TEST_PASSWORD" 1 "$LINUX_SENHA"
  (cd "$WIN_DIR" && exec wine 'C:\Quorvel\quorvel-cli.exe' --json --nlanc) >"$work/cli-windows.json" 2>"$work/cli-windows.err" ||
    status=$?
  [ "$status" -eq 0 ] || { cat "$work/cli-windows.err" >&2; die "quorvel-cli.exe terminou com $status"; }
  "$LINUX_DIR/quorvel-cli" --json --nlanc >"$work/cli-linux.json" 2>"$work/cli-linux.err" ||
    { cat "$work/cli-linux.err" >&2; die "quorvel-cli (Linux) falhou"; }
  # The same report but for the database's name, where the settings file and the record are, and
  # how long it took.
  /usr/bin/python3 - "$work/cli-windows.json" "$work/cli-linux.json" <<'PY' || die "os relatórios JSON do Windows e do Linux diferem"
import json, sys
relatorios = [json.load(open(f, encoding="utf-8")) for f in sys.argv[1:3]]
for r in relatorios:
    del r["banco"], r["registro"], r["arquivo"], r["duracao_s"]
if relatorios[0] != relatorios[1]:
    print(json.dumps(relatorios, indent=1, ensure_ascii=False), file=sys.stderr)
    sys.exit(1)
PY
  tr -d '\r' <"$work/cli-windows.err" | grep -qx 'Atualização concluída.' ||
    die "o log de quorvel-cli.exe não saiu em UTF-8: $(head -c 300 "$work/cli-windows.err")"
  compgen -G "$WIN_DIR/registros/*-quorvel-cli.txt" >/dev/null || die "quorvel-cli.exe não deixou seu registro em registros\\"
  write_ini "$WIN_DIR/sistema_vora.ini" "$a" "$QUORVEL_TEST_USER" "$QUORVEL_TEST_PASSWORD" 7 "$LINUX_SENHA"
  status=0
  (cd "$WIN_DIR" && exec wine 'C:\Quorvel\quorvel-cli.exe') >/dev/null 2>&1 || status=$?
  [ "$status" -eq 3 ] || die "com a filial 7, quorvel-cli.exe terminou com $status, não 3"
  # A folder of stores, on threads of Windows: an accented name, and the refused branch's exit status.
  mkdir "$WIN_DIR/lojas"
  write_ini "$WIN_DIR/lojas/São João.ini" "$a" "$QUORVEL_TEST_USER" "$QUORVEL_TEST_PASSWORD" 1 "$LINUX_SENHA"
  write_ini "$WIN_DIR/lojas/Bela Vista.ini" "$a" "$QUORVEL_TEST_USER" "$QUORVEL_TEST_PASSWORD" 7 "$LINUX_SENHA"
  status=0
  (cd "$WIN_DIR" && exec wine 'C:\Quorvel\quorvel-cli.exe' --lojas lojas --json) >"$work/lojas.json" 2>"$work/lojas.err" ||
    status=$?
  [ "$status" -eq 3 ] || { cat "$work/lojas.err" >&2; die "com --lojas, quorvel-cli.exe terminou com $status, não 3"; }
  /usr/bin/python3 - "$work/lojas.json" <<'PY' || die "os relatórios de --lojas de quorvel-cli.exe não são os esperados"
import json, sys
lojas = {r["loja"]: r["desfecho"] for r in map(json.loads, open(sys.argv[1], encoding="utf-8"))}
sys.exit(lojas != {"São João": "concluida", "Bela Vista": "filial_recusada"})
PY
  for loja in Sao_Joao Bela_Vista; do
    compgen -G "$WIN_DIR/registros/*-quorvel-cli@$loja.txt" >/dev/null || die "com --lojas, $loja não deixou seu registro"
  done
  say "OK: quorvel-cli.exe dá o relatório do Linux, em UTF-8, deixa o registro e sai com 3 numa filial recusada, também com --lojas"
}

# Against a MySQL of its own (see the top): the accounts' first logins are full exchanges.
case_mysql_sha2() {
  local a=${tag}_mwin b=${tag}_mlin expected
  databases=("$a" "$b")
  [ -x "$linux_build/cli/quorvel-cli" ] || die "o build Linux em $linux_build não tem cli/quorvel-cli"
  cp "$linux_build/cli/quorvel-cli" "$LINUX_DIR/"
  sql "" "SELECT version()" | grep -qv MariaDB || die "o servidor deste caso não é um MySQL"
  local nome senha codificacao
  for caso in "ascii:Senha1:utf8mb4" "utf8:Sênha1:utf8mb4" "cp1252:Sênha2:latin1"; do
    IFS=: read -r nome senha codificacao <<<"$caso"
    account=${tag}_$nome
    # The account knows the password's bytes in the connection's character set.
    printf "CREATE USER '%s'@'%%' IDENTIFIED WITH caching_sha2_password BY '%s'" "$account" "$senha" |
      { if [ "$codificacao" = latin1 ]; then iconv -f UTF-8 -t CP1252; else cat; fi; } |
      MYSQL_PWD=$QUORVEL_TEST_PASSWORD mariadb --no-defaults --protocol=TCP --host="$QUORVEL_TEST_HOST" \
        --port="$QUORVEL_TEST_PORT" --user="$QUORVEL_TEST_USER" --default-character-set="$codificacao" ||
      die "não foi possível criar a conta $account"
    for modo in simples nlanc janela; do
      store_database "$a"
      store_database "$b"
      sql "" "GRANT ALL ON \`$a\`.* TO '$account'@'%'; GRANT ALL ON \`$b\`.* TO '$account'@'%'"
      write_ini "$WIN_DIR/sistema_vora.ini" "$a" "$account" "$senha" 1 "$LINUX_SENHA"
      write_ini "$LINUX_DIR/sistema_vora.ini" "$b" "$account" "$senha" 1 "$LINUX_SENHA"
      sql "" "FLUSH PRIVILEGES"
      local status=0 args=()
      [ "$modo" != nlanc ] || args=(--nlanc)
      if [ "$modo" = janela ]; then
        run_update windows
      else
        (cd "$WIN_DIR" && exec wine 'C:\Quorvel\quorvel-cli.exe' "${args[@]}") >/dev/null 2>"$work/cli-windows.err" || status=$?
        [ "$status" -eq 0 ] || { cat "$work/cli-windows.err" >&2; die "$nome, $modo: quorvel-cli.exe terminou com $status"; }
      fi
      "$LINUX_DIR/quorvel-cli" "${args[@]}" >/dev/null 2>"$work/cli-linux.err" ||
        { cat "$work/cli-linux.err" >&2; die "$nome, $modo: quorvel-cli (Linux) falhou"; }
      expected=$(store_rows "$b")
      [ "$(store_rows "$a")" = "$expected" ] ||
        die "$nome, $modo: as linhas do Windows diferem das do Linux: $(store_rows "$a" | paste -sd' ') / $(echo "$expected" | paste -sd' ')"
      [ "$modo" != nlanc ] || grep -q '^nlanc	88$' <<<"$expected" || die "$nome: --nlanc não gravou 88 em nlanc"
      ! grep -q '^sequenciador	clientes	1$' <<<"$expected" || die "$nome, $modo: o contador de clientes não foi acertado"
    done
    sql "" "DROP USER '$account'@'%'"
    account=""
  done
  say "OK: contas caching_sha2_password novas (senha ASCII, acentuada em UTF-8 e em Windows-1252) entram no quorvel-cli.exe, com e sem --nlanc, e no quorvel.exe"
}

# A small store on a fresh database.
store_database() {
  sql "" "DROP DATABASE IF EXISTS \`$1\`; CREATE DATABASE \`$1\` CHARACTER SET utf8mb4"
  sql "$1" "CREATE TABLE filial (filial_id int primary key, nome varchar(60)); INSERT INTO filial VALUES (1, 'Loja Um');
    CREATE TABLE sequenciador (nome_arquivo varchar(60) primary key, sequencia varchar(30));
    CREATE TABLE sequenciador64 (nome_arquivo varchar(60) primary key, sequencia varchar(30));
    INSERT INTO sequenciador VALUES ('clientes', '1'), ('dependentes', '900');
    CREATE TABLE clientes (clientes_id bigint primary key, filial_id int); INSERT INTO clientes VALUES (12001, 1), (9002, 2);
    CREATE TABLE dependentes (dependentes_id bigint primary key); INSERT INTO dependentes VALUES (7001);
    CREATE TABLE nlanc (nlanc_id bigint not null primary key); INSERT INTO nlanc VALUES (5);
    CREATE TABLE movment (numlanc bigint, filial_id int); INSERT INTO movment VALUES (88, 1)"
}

store_rows() {
  sequencers "$1"
  sql "$1" "SELECT 'nlanc', nlanc_id FROM nlanc ORDER BY 2"
}

start_display "$work" 1024x768
setup_wine
setup_linux
"case_$case_name"
