# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Running tesselctl for the modules: every decision stays in tesselctl; this
# only builds its command line and reads its one JSON document.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json


def tesselctl_path(module):
    """The tesselctl the task names, or the one on the controller's PATH."""
    given = module.params.get('tesselctl') or 'tesselctl'
    if '/' in given:
        return given
    return module.get_bin_path(given, required=True)


def run_tesselctl(module, printer, arguments):
    """Runs tesselctl with --json on one printer: (exit status, document, stderr)."""
    command = [tesselctl_path(module), '--json', '-p', printer]
    if module.params.get('timeout'):
        command += ['--timeout', str(module.params['timeout'])]
    command += arguments
    rc, out, err = module.run_command(command)
    try:
        document = json.loads(out) if out.strip() else {}
    except ValueError:
        document = {}
    if not isinstance(document, dict):
        document = {}
    return rc, document, err


def failure_message(document, err, rc):
    """tesselctl's own words for a failure."""
    message = document.get('message')
    if message:
        return message
    if err and err.strip():
        return err.strip()
    return 'tesselctl ended with exit status %d' % rc
