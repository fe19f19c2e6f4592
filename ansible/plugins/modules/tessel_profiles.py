#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: tessel_profiles
short_description: Make a colour printer hold exactly the ICC profiles of a folder
description:
  - Runs C(tesselctl sync --json) on the controller, which compares the
    printer's stored profiles with a backup folder and changes only what
    differs (additions first, then replacements, then deletions).
  - Every decision is tesselctl's; the module passes the arguments and the
    result through.
  - "Run it on the controller, with C(connection: local) for the play or
    C(delegate_to: localhost) for the task."
version_added: "1.0.0"
author:
  - Tessel developers
options:
  printer:
    description:
      - The printer's host name or address.
      - Defaults to the inventory host's C(ansible_host), else its name.
    type: str
  src:
    description:
      - The folder on the controller, as C(tesselctl backup) writes it, or
        with a hand-written C(manifest.json).
    type: path
    required: true
  prune:
    description:
      - Delete stored profiles the folder does not list. Without it they are
        left alone and reported as extra.
    type: bool
    default: false
  keep:
    description:
      - The folder that receives each stored profile before it is replaced or
        deleted. Defaults to a new dated folder under
        C($XDG_STATE_HOME/tessel/replaced/).
    type: path
  no_keep:
    description:
      - Replace and delete without keeping a copy.
    type: bool
    default: false
  timeout:
    description:
      - Seconds after which a silent printer is given up on (tesselctl's
        default is 20).
    type: float
  tesselctl:
    description:
      - The tesselctl program to run; a name is looked up on the PATH.
    type: str
    default: tesselctl
attributes:
  check_mode:
    support: full
    description: Runs C(tesselctl sync --dry-run), which sends nothing that changes the printer.
  diff_mode:
    support: full
    description: The stored profiles before and after the plan.
notes:
  - The modules need tesselctl on the controller, not on the printer.
'''

EXAMPLES = r'''
- name: Room 2 holds the profiles of its folder
  hosts: room2
  connection: local
  gather_facts: false
  tasks:
    - name: Sync
      tessel.printers.tessel_profiles:
        src: profiles/room2
        prune: true
'''

RETURN = r'''
changed:
  description: Whether the plan changes (or, in check mode, would change) the printer.
  returned: always
  type: bool
actions:
  description: One per profile, as tesselctl sync gives them.
  returned: always
  type: list
  elements: dict
  sample:
    - action: replace
      kind: rgb
      id: 2
      fileName: Press.icc
      comment: Coated
      result: done
      code: done
      message: ""
status:
  description: planned (check mode), done or failed.
  returned: always
  type: str
code:
  description: tesselctl's stable code for the outcome.
  returned: always
  type: str
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.tessel.printers.plugins.module_utils.tesselctl import failure_message, run_tesselctl


def profile_line(kind, number, file_name, comment):
    return '%s %s %s (%s)\n' % (kind, number, file_name or '', comment or '')


def plan_diff(printer, actions):
    """The printer's profiles before and after the plan, a line each."""
    before = []
    after = []
    for action in actions:
        kind, number, what = action.get('kind'), action.get('id'), action.get('action')
        if what != 'add':
            stored_name = action.get('storedFileName', action.get('fileName'))
            stored_comment = action.get('storedComment', action.get('comment'))
            before.append(profile_line(kind, number, stored_name, stored_comment))
        if what != 'delete':
            after.append(profile_line(kind, number, action.get('fileName'), action.get('comment')))
    return {
        'before_header': '%s (stored)' % printer,
        'after_header': '%s (planned)' % printer,
        'before': ''.join(before),
        'after': ''.join(after),
    }


def main():
    module = AnsibleModule(
        argument_spec=dict(
            printer=dict(type='str'),
            src=dict(type='path', required=True),
            prune=dict(type='bool', default=False),
            keep=dict(type='path'),
            no_keep=dict(type='bool', default=False),
            timeout=dict(type='float'),
            tesselctl=dict(type='str', default='tesselctl'),
        ),
        mutually_exclusive=[('keep', 'no_keep')],
        supports_check_mode=True,
    )
    printer = module.params['printer']
    if not printer:
        module.fail_json(msg='printer is required (the action plugin takes it from ansible_host)')
    arguments = ['sync', module.params['src']]
    if module.params['prune']:
        arguments.append('--prune')
    if module.params['keep']:
        arguments += ['--keep', module.params['keep']]
    if module.params['no_keep']:
        arguments.append('--no-keep')
    if module.check_mode:
        arguments.append('--dry-run')

    rc, document, err = run_tesselctl(module, printer, arguments)
    actions = document.get('actions', [])
    result = dict(
        changed=bool(document.get('changed', False)),
        actions=actions,
        status=document.get('status', 'failed'),
        code=document.get('code', ''),
        rc=rc,
    )
    if module._diff:
        result['diff'] = plan_diff(printer, actions)
    if rc != 0:
        module.fail_json(msg=failure_message(document, err, rc), stderr=err, **result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
