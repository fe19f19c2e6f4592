#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: tessel_info
short_description: Gather a colour printer's model, free space and stored ICC profiles
description:
  - Runs C(tesselctl info --json) and C(tesselctl list --json) on the
    controller and returns what they say, also under C(ansible_facts.tessel).
  - Never changes anything.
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
    description: It changes nothing, in check mode or not.
  diff_mode:
    support: none
'''

EXAMPLES = r'''
- name: What each printer of room 2 stores
  hosts: room2
  connection: local
  gather_facts: false
  tasks:
    - tessel.printers.tessel_info:
    - ansible.builtin.debug:
        msg: "{{ ansible_facts.tessel.model }}: {{ ansible_facts.tessel.profiles | length }} profiles"
'''

RETURN = r'''
model:
  description: The printer's model name, as it reports it.
  returned: success
  type: str
free_bytes:
  description: The free space on the printer's storage, in bytes.
  returned: success
  type: int
profiles:
  description: The stored profiles.
  returned: success
  type: list
  elements: dict
  sample:
    - kind: rgb
      id: 1
      fileName: Office.icc
      comment: Proofs
ansible_facts:
  description: The same under C(tessel).
  returned: success
  type: dict
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.tessel.printers.plugins.module_utils.tesselctl import failure_message, run_tesselctl


def main():
    module = AnsibleModule(
        argument_spec=dict(
            printer=dict(type='str'),
            timeout=dict(type='float'),
            tesselctl=dict(type='str', default='tesselctl'),
        ),
        supports_check_mode=True,
    )
    printer = module.params['printer']
    if not printer:
        module.fail_json(msg='printer is required (the action plugin takes it from ansible_host)')
    rc, info, err = run_tesselctl(module, printer, ['info'])
    if rc != 0:
        module.fail_json(msg=failure_message(info, err, rc), stderr=err, rc=rc, changed=False)
    rc, listing, err = run_tesselctl(module, printer, ['list'])
    if rc != 0:
        module.fail_json(msg=failure_message(listing, err, rc), stderr=err, rc=rc, changed=False)
    facts = dict(
        model=info.get('model'),
        free_bytes=info.get('freeBytes'),
        profiles=[
            dict(kind=p.get('kind'), id=p.get('id'), fileName=p.get('fileName'), comment=p.get('comment'))
            for p in listing.get('profiles', [])
        ],
    )
    module.exit_json(changed=False, ansible_facts=dict(tessel=facts), **facts)


if __name__ == '__main__':
    main()
