#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The tessel.printers collection as a fleet runs it: ansible-playbook with the
example playbook and an inventory of twenty simulators on loopback. Check mode
reports twenty changed and changes nothing; the real run converges all twenty;
a second run reports no change; a silent printer fails its own host only.

    playbook_test.py --bin BUILD/bin --collection SOURCE/ansible
Exits 77 (skipped) when ansible-playbook is not installed."""

import argparse
import hashlib
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile

PRINTERS = 20
PROFILES = ['/usr/share/color/icc/colord/sRGB.icc', '/usr/share/color/icc/colord/AdobeRGB1998.icc']


class Simulator:
    def __init__(self, binary, store, options=()):
        self.store = store
        self.process = subprocess.Popen([binary, '--address', 'auto', '--store', store] + list(options),
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], 10)
        line = self.process.stdout.readline() if ready else ''
        if 'ready on' not in line:
            raise RuntimeError('simulator not ready: %r' % line)
        self.address = line.split('ready on', 1)[1].strip().rsplit(':', 1)[0]

    def snapshot(self):
        files = {}
        for root, _, names in os.walk(self.store):
            for name in names:
                path = os.path.join(root, name)
                with open(path, 'rb') as f:
                    files[os.path.relpath(path, self.store)] = hashlib.sha256(f.read()).hexdigest()
        return files

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


def write_inventory(path, hosts):
    lines = ['printers:', '  hosts:']
    for name, address in hosts:
        lines += ['    %s:' % name, '      ansible_host: "%s"' % address]
    lines += ['  vars:', '    ansible_connection: local',
              '    ansible_python_interpreter: "%s"' % sys.executable]
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')


def run_playbook(work, playbook, inventory, extra, check=False):
    """The per-host stats of one ansible-playbook run, from its JSON callback."""
    env = dict(os.environ)
    env.update({
        'ANSIBLE_COLLECTIONS_PATH': os.path.join(work, 'collections'),
        'ANSIBLE_HOME': os.path.join(work, 'home'),
        'ANSIBLE_LOCAL_TEMP': os.path.join(work, 'tmp'),
        'ANSIBLE_STDOUT_CALLBACK': 'json',
        'ANSIBLE_FORKS': str(PRINTERS + 1),
        'ANSIBLE_NOCOLOR': '1',
        'ANSIBLE_RETRY_FILES_ENABLED': '0',
        'XDG_STATE_HOME': os.path.join(work, 'state'),
        'LC_ALL': 'C.UTF-8',
        'LANG': 'C.UTF-8',
    })
    command = ['ansible-playbook', '-i', inventory, playbook, '-e', json.dumps(extra)]
    if check:
        command += ['--check', '--diff']
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=240)
    try:
        report = json.loads(done.stdout)
    except ValueError:
        sys.exit('ansible-playbook gave no JSON (exit %d):\n%s\n%s' % (done.returncode, done.stdout, done.stderr))
    return report['stats'], report


def expect(condition, message):
    if not condition:
        print('FAILED: ' + message, file=sys.stderr)
        sys.exit(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--bin', required=True)
    parser.add_argument('--collection', required=True)
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    if not shutil.which('ansible-playbook'):
        print('ansible-playbook is not installed (ansible-core); skipped')
        return 77
    missing = [p for p in PROFILES if not os.path.exists(p)]
    if missing:
        print('missing %s (colord-data); skipped' % ', '.join(missing))
        return 77

    work = tempfile.mkdtemp(prefix='tessel-ansible-')
    simulators = []
    try:
        # The collection where ansible looks for it, as installed.
        collection = os.path.join(work, 'collections', 'ansible_collections', 'tessel')
        os.makedirs(collection)
        os.symlink(os.path.abspath(args.collection), os.path.join(collection, 'printers'))
        # The example playbook with a folder of its own beside it.
        playbook_dir = os.path.join(work, 'play')
        os.makedirs(os.path.join(playbook_dir, 'room2'))
        playbook = os.path.join(playbook_dir, 'playbook.yml')
        shutil.copy(os.path.join(args.collection, 'examples', 'playbook.yml'), playbook)
        shutil.copy(os.path.join(args.collection, 'examples', 'room2', 'manifest.json'),
                    os.path.join(playbook_dir, 'room2'))
        for source, name in zip(PROFILES, ['office-srgb.icc', 'press-adobe.icc']):
            shutil.copy(source, os.path.join(playbook_dir, 'room2', name))

        simulator = os.path.join(args.bin, 'tessel-printer-sim')
        for i in range(PRINTERS):
            simulators.append(Simulator(simulator, os.path.join(work, 'store%d' % i)))
        hosts = [('printer%02d' % i, s.address) for i, s in enumerate(simulators)]
        inventory = os.path.join(work, 'inventory.yml')
        write_inventory(inventory, hosts)
        extra = {'tesselctl': os.path.join(args.bin, 'tesselctl'), 'printer_timeout': 3}
        names = [name for name, _ in hosts]

        before = [s.snapshot() for s in simulators]
        stats, report = run_playbook(work, playbook, inventory, extra, check=True)
        if any(stats[n]['failures'] for n in names):
            failed = [r.get('msg') for play in report['plays'] for task in play['tasks']
                      for r in task['hosts'].values() if r.get('failed')]
            print('\n'.join(str(m) for m in failed[:3]), file=sys.stderr)
        expect(all(stats[n]['changed'] >= 1 and stats[n]['failures'] == 0 for n in names),
               'check mode: every host changed, none failed: %s' % stats)
        expect([s.snapshot() for s in simulators] == before, 'check mode changed a printer')
        diffs = [r for play in report['plays'] for task in play['tasks']
                 for r in task['hosts'].values() if r.get('diff')]
        expect(len(diffs) == PRINTERS, 'check mode shows the plan as a diff for every host')

        stats, _ = run_playbook(work, playbook, inventory, extra)
        expect(all(stats[n]['changed'] >= 1 and stats[n]['failures'] == 0 for n in names),
               'the real run: every host changed, none failed: %s' % stats)
        for s in simulators:
            listed = subprocess.run([extra['tesselctl'], '--json', '-p', s.address, 'list'],
                                    stdout=subprocess.PIPE, text=True).stdout
            profiles = [(p['kind'], p['id'], p['comment']) for p in json.loads(listed)['profiles']]
            expect(profiles == [('rgb', 1, 'Office documents'), ('rgb', 2, 'Press proofs')],
                   '%s holds the folder: %s' % (s.address, profiles))

        stats, _ = run_playbook(work, playbook, inventory, extra)
        expect(all(stats[n]['changed'] == 0 and stats[n]['failures'] == 0 for n in names),
               'the second run: changed=0 everywhere: %s' % stats)

        # One printer falls silent: its host fails, the others go on.
        simulators.append(Simulator(simulator, os.path.join(work, 'silent'), ['--silent']))
        write_inventory(inventory, hosts + [('silent', simulators[-1].address)])
        stats, _ = run_playbook(work, playbook, inventory, extra)
        expect(stats['silent']['failures'] == 1, 'the silent printer fails its host: %s' % stats['silent'])
        expect(all(stats[n]['failures'] == 0 and stats[n]['changed'] == 0 for n in names),
               'the other hosts go on: %s' % stats)
        print('ansible-playbook: %d printers converged, check mode changed nothing, '
              'the second run changed nothing, a silent printer failed alone' % PRINTERS)
        return 0
    finally:
        for s in simulators:
            s.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
