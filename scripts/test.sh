#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test against a throwaway
# MariaDB server on 127.0.0.1:3306 that is stopped and removed on every way out; then the tests
# labelled "servidor" against each other server of the matrix, one at a time on the same port.
#
#   bash scripts/test.sh                     everything
#   bash scripts/test.sh --servers KINDS     only the normal build and the matrix, for KINDS
#
# QUORVEL_SERVERS names the matrix's servers, separated by spaces or commas (default
# "mariadb-10.5 mariadb-11.8 mysql"; empty: none); --servers overrides it. Each runs as root
# with chroot in a system of its own, made and cached by scripts/server-system.sh.
#
# After the suites on the machine's server comes the chain benchmark's small run
# (scripts/bench-chain.sh --smoke). As root the test phase runs in a private network namespace, so
# port 3306 there never meets a server this machine runs. As another user 3306 must be free, and
# the matrix cannot run.
set -euo pipefail
# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

BUILD_DIR=$ROOT/build
TEST_PORT=3306
DEFAULT_SERVERS="mariadb-10.5 mariadb-11.8 mysql"

phase_deps() {
  say "Verificando dependências"
  bash "$ROOT/scripts/install-deps.sh" test
}

phase_build() {
  say "Compilando em $BUILD_DIR"
  bash "$ROOT/scripts/build.sh" "$BUILD_DIR"
}

phase_build_asan() {
  bash "$ROOT/scripts/test-sanitizers.sh" build
}

phase_fuzz() {
  say "Fuzzing: libFuzzer, 5 s por alvo"
  bash "$ROOT/scripts/fuzz.sh"
}

# Qt and Connector/C cross-built for Windows, once: later runs find them in the cache.
phase_windows_sdk() {
  say "Kit do Windows (Qt e Connector/C para mingw-w64)"
  bash "$ROOT/scripts/windows-sdk.sh" >/dev/null
}

phase_windows_build() {
  bash "$ROOT/scripts/build-windows.sh" "$ROOT/build-mingw" >/dev/null
}

# The zip that the wine tests unpack.
phase_windows_package() {
  bash "$ROOT/scripts/package-windows.sh" "$ROOT/build-mingw" >/dev/null
}

# The matrix's systems need the network, which the test phase does not have; once made they
# come from the cache.
phase_server_systems() {
  local kind
  for kind in $servers; do
    [ "$kind" != mariadb-10.11 ] || continue
    say "Sistema do servidor $kind"
    bash "$ROOT/scripts/server-system.sh" "$kind" >/dev/null
  done
}

# Both suites against one server; each test makes its own database.
phase_ctest_all() {
  export QT_QPA_PLATFORM=offscreen
  say "Rodando os testes"
  ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error -j"$(nproc)"
  bash "$ROOT/scripts/test-sanitizers.sh" run
}

# The tests that talk to a server, against the one of QUORVEL_SERVER_KIND (credentials.env).
phase_ctest_server() {
  export QT_QPA_PLATFORM=offscreen
  say "Rodando os testes do rótulo servidor contra ${QUORVEL_SERVER_KIND:-?}"
  ctest --test-dir "$BUILD_DIR" -L servidor --output-on-failure --no-tests=error -j"$(nproc)"
}

# The chain benchmark's small run: its own servers behind slow links, in this private network
# beside the suites' server (about 25 s). Its links need root.
chain_status=0
phase_chain_smoke() {
  local started=$SECONDS
  if [ "$(id -u)" -ne 0 ]; then
    warn "o benchmark da cadeia fica de fora: seus enlaces lentos pedem root"
    return
  fi
  say "Benchmark da cadeia em pequeno (scripts/bench-chain.sh --smoke)"
  bash "$ROOT/scripts/bench-chain.sh" --smoke --build-dir "$BUILD_DIR" || chain_status=$?
  [ "$chain_status" -ne 130 ] || exit 130
  if [ "$chain_status" -eq 0 ]; then
    say "Benchmark da cadeia: passou ($((SECONDS - started)) s)"
  else
    warn "benchmark da cadeia: falhou (status $chain_status, $((SECONDS - started)) s)"
  fi
}

# The matrix's kinds, checked before anything long starts.
check_servers() {
  local kind k known
  servers=${servers//,/ }
  for kind in $servers; do
    known=0
    for k in "${QUORVEL_SERVER_KINDS[@]}"; do
      [ "$k" != "$kind" ] || known=1
    done
    [ "$known" -eq 1 ] || die "tipo de servidor desconhecido na matriz: '$kind' (conhecidos: ${QUORVEL_SERVER_KINDS[*]})"
  done
  if [ -n "${servers// /}" ] && [ "$(id -u)" -ne 0 ]; then
    die "a matriz de servidores ($servers) roda com chroot e pede root: rode como root, ou defina QUORVEL_SERVERS= (vazio) para ficar só com o MariaDB da máquina"
  fi
}

# One server's suite, in a process of its own, so that its failure is known here and the next
# server still runs. A Ctrl-C ends everything.
#   run_suite KIND all|server
failed=()
run_suite() {
  local kind=$1 status=0 started=$SECONDS
  bash "$0" --suite "$kind" "$2" || status=$?
  [ "$status" -ne 130 ] || exit 130
  if [ "$status" -eq 0 ]; then
    say "Servidor $kind: testes passaram ($((SECONDS - started)) s)"
  else
    warn "servidor $kind: testes falharam (status $status, $((SECONDS - started)) s)"
    failed+=("$kind")
  fi
}

inside() {
  local mode=$1 kind
  own_network "$TEST_PORT" --inside "$mode"
  [ "$mode" = servers ] || run_suite mariadb-10.11 all
  [ "$mode" = servers ] || phase_chain_smoke
  for kind in $servers; do
    # The machine's own server had every test already.
    [ "$mode" = servers ] || [ "$kind" != mariadb-10.11 ] || continue
    run_suite "$kind" server
  done
  [ ${#failed[@]} -eq 0 ] || die "falharam os testes contra: ${failed[*]}"
  [ "$chain_status" -eq 0 ] || die "falhou o benchmark da cadeia (scripts/bench-chain.sh --smoke)"
}

#   suite KIND all|server
suite() {
  with_server "$TEST_PORT" --general-log --kind "$1" -- "phase_ctest_$2"
}

main() {
  servers=${QUORVEL_SERVERS-$DEFAULT_SERVERS}
  case "${1:-}" in
    --suite)
      case "$#:${3:-}" in
        3:all|3:server) ;;
        *) die "uso interno: $0 --suite TIPO all|server" ;;
      esac
      own_network "$TEST_PORT" "$@"
      suite "$2" "$3"
      return ;;
    --inside)
      [ $# -eq 2 ] || die "uso interno: $0 --inside all|servers"
      check_servers
      inside "$2"
      return ;;
    --servers)
      [ $# -eq 2 ] || die "uso: $0 --servers 'TIPO...' (${QUORVEL_SERVER_KINDS[*]})"
      servers=$2
      check_servers
      export QUORVEL_SERVERS=$servers
      phase_deps
      phase_build
      phase_server_systems
      inside servers ;;
    '')
      check_servers
      phase_deps
      phase_build
      phase_build_asan
      phase_windows_sdk
      phase_windows_build
      phase_windows_package
      phase_fuzz
      phase_server_systems
      # Everything above needs the machine's network (packages); only the tests run inside.
      export QUORVEL_SERVERS=$servers
      inside all ;;
    *) die "uso: $0 [--servers 'TIPO...']" ;;
  esac
}

main "$@"
