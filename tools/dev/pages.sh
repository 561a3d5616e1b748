# The pages: their build, their linters, and the test layers that run in Node.

# Installs the exact packages of package-lock.json when they are missing or the lock file changed.
ensure_node_modules() {
  local stamp=node_modules/.pellisar-lock
  local wanted
  wanted=$(sha256sum package-lock.json | cut -d' ' -f1)
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then return 0; fi
  say "installing the page packages"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$wanted" >"$stamp"
}

build_pages() {
  ensure_node_modules
  say "building the pages"
  npx vite build --config launcher/ui/vite.config.ts --logLevel warn
  npx vite build --config installer/ui/vite.config.ts --logLevel warn
}

lint_pages() {
  ensure_node_modules
  say "checking the pages and tests"
  npx eslint --max-warnings 0 .
  npx prettier --check --log-level warn .
  npx svelte-check --tsconfig launcher/ui/tsconfig.json --fail-on-warnings --output human
  npx svelte-check --tsconfig installer/ui/tsconfig.json --fail-on-warnings --output human
  npx tsc -p tests/tsconfig.json
}

# Runs one Vitest project, prints its own summary and adds its counts to PASSED and FAILED.
run_vitest() {
  local title=$1
  shift
  local report
  report=$(mktemp)
  say "$title"
  local status=0
  npx vitest run --reporter=default --reporter=json --outputFile.json="$report" "$@" || status=1
  # The report's first line holds the counts, each further one a failed test.
  local report_lines
  if report_lines=$(node -e '
    const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    console.log(r.numPassedTests, r.numFailedTests + (r.success || r.numFailedTests ? 0 : 1));
    for (const file of r.testResults) {
      const where = require("path").relative(".", file.name);
      const failed = file.assertionResults.filter((test) => test.status === "failed");
      for (const test of failed) console.log(`${where}: ${test.fullName}`);
      if (!failed.length && file.status === "failed") console.log(`${where}: ${file.message.split("\n")[0]}`);
    }
  ' "$report" 2>/dev/null); then
    local counts name
    counts=$(head -n1 <<<"$report_lines")
    PASSED=$((PASSED + ${counts% *}))
    FAILED=$((FAILED + ${counts#* }))
    while IFS= read -r name; do
      FAILED_NAMES+=("$title: $name")
    done < <(tail -n +2 <<<"$report_lines")
  else
    # No report: the runner itself failed before any test could.
    FAILED=$((FAILED + 1))
    status=1
  fi
  rm -f "$report"
  return $status
}

# The command tests against the headless program named by PELLISAR_HEADLESS (the Linux build if unset).
run_command_tests() {
  run_vitest "command tests: ${PELLISAR_HEADLESS:-build/linux}" --project commands
}

run_node_tests() {
  local status=0
  run_vitest "page unit tests" --project pages || status=1
  PELLISAR_HEADLESS= run_command_tests || status=1
  if [ -x build/linux-sanitize/bin/pellisar-launcher-headless ]; then
    PELLISAR_HEADLESS=build/linux-sanitize/bin/pellisar-launcher-headless \
      PELLISAR_INSTALLER_HEADLESS=build/linux-sanitize/bin/pellisar-installer-headless run_command_tests || status=1
  fi
  run_vitest "journeys in Chromium" --project journeys || status=1
  run_screenshots || status=1
  return $status
}

# Every screen of the pages, once, in the dark theme at the window's first size: the run fails when
# one cannot be reached, so that the pictures stay there to be looked at (build/screenshots).
run_screenshots() {
  say "pictures of every screen"
  if npx tsx tests/support/screenshot.ts build/screenshots '' --quick; then
    PASSED=$((PASSED + 1))
  else
    FAILED=$((FAILED + 1))
    return 1
  fi
}
