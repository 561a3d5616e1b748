# The ./dev commands.

cmd_build() {
  install_linux_tools
  say "building for Linux"
  configure_and_build linux
  build_windows
}

cmd_run() {
  install_linux_tools
  if [ "${1:-}" = "--pages-dev" ]; then
    shift
    run_with_page_server "$@"
    return
  fi
  build_pages
  configure_and_build linux
  exec build/linux/bin/pellisar-launcher "$@"
}

# The launcher of a development build, whose windows show the pages from Vite's server at
# localhost:1420: a change to a page shows at once, without building the program again.
run_with_page_server() {
  ensure_node_modules
  build_pages
  configure_and_build linux-pages-dev --target pellisar-launcher
  node_modules/.bin/vite --config launcher/ui/vite.config.ts --logLevel warn &
  local server=$!
  trap 'kill $server 2>/dev/null' EXIT
  until (exec 3<>/dev/tcp/localhost/1420) 2>/dev/null; do
    kill -0 $server 2>/dev/null || { echo "the page server did not start" >&2; return 1; }
    sleep 0.2
  done
  build/linux-pages-dev/bin/pellisar-launcher "$@"
}

cmd_test() {
  install_linux_tools
  install_test_tools
  cmd_lint
  build_pages
  say "building for Linux"
  configure_and_build linux
  say "building for Linux with sanitizers"
  configure_and_build linux-sanitize
  build_windows
  run_test_layers
}

cmd_lint() {
  install_linux_tools
  lint_cpp
  lint_doubles
  lint_pages
}

# The real window on a throw-away data root; every outside address points at the service doubles, so
# nothing leaves the machine and nothing of the user's own data is touched.
cmd_demo() {
  install_linux_tools
  build_pages
  configure_and_build linux
  local home
  home=$(mktemp -d -t pellisar-demo-XXXXXX)
  node_modules/.bin/tsx tests/support/doubles/server.ts >"$home/doubles.out" 2>&1 &
  local doubles=$!
  trap 'kill $doubles 2>/dev/null; rm -rf "$home"' EXIT
  until [ -s "$home/doubles.out" ]; do
    kill -0 $doubles 2>/dev/null || { cat "$home/doubles.out" >&2; return 1; }
    sleep 0.2
  done
  local origin
  origin=$(head -n1 "$home/doubles.out")
  node -e '
    const services = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    for (const [key, value] of Object.entries(services))
      if (typeof value === "string" && /^https?:\/\//.test(value)) services[key] = process.argv[2];
    console.log(JSON.stringify(services, null, 2));
  ' launcher/services.json "$origin" >"$home/services.json"
  say "demo data root: $home (removed when the window closes)"
  HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state \
    PELLISAR_SERVICES=$home/services.json build/linux/bin/pellisar-launcher "$@"
}
