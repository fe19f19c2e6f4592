#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ansible-test sanity on the tessel.printers collection, the tests that run
# offline; those that first download pip into a virtual environment
# (ansible-doc, import, pep8, pylint, runtime-metadata, validate-modules,
# yamllint) are left to a machine with the network. ansible-doc itself reads
# both modules' documentation here instead.
#   sanity_test.sh COLLECTION_DIR
# Exits 77 (skipped) when ansible-test is not installed.
set -euo pipefail
source=$(cd "$1" && pwd)
command -v ansible-test >/dev/null || { echo "ansible-test is not installed (ansible-core); skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# ansible-test runs inside the collection's own path.
root=$work/ansible_collections/tessel/printers
mkdir -p "$(dirname "$root")"
cp -r "$source" "$root"
rm -rf "$root/tests/output"
cd "$root"
export ANSIBLE_HOME=$work/home LC_ALL=C.UTF-8 LANG=C.UTF-8
offline=(action-plugin-docs changelog compile empty-init future-import-boilerplate ignores line-endings
    metaclass-boilerplate no-assert no-basestring no-dict-iteritems no-dict-iterkeys no-dict-itervalues
    no-get-exception no-illegal-filenames no-main-display no-smart-quotes no-unicode-literals replace-urlopen
    shebang symlinks use-argspec-type-path use-compat-six)
python=$(python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
tests=()
for test in "${offline[@]}"; do tests+=(--test "$test"); done
ansible-test sanity --local --python "$python" "${tests[@]}"
for module in tessel_profiles tessel_info; do
    ANSIBLE_COLLECTIONS_PATH=$work ansible-doc "tessel.printers.$module" >/dev/null
done
echo "ansible-test sanity: ${#offline[@]} offline tests and ansible-doc passed"
