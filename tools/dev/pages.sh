# The pages: their build, their linters, and the test layers that run in Node.

build_pages() { :; }
lint_pages() { :; }
run_node_tests() { :; }
