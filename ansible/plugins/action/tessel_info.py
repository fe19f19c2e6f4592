# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# The printer defaults to the inventory host's address: only an action
# plugin sees the host's variables. Nothing else is decided here.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.plugins.action import ActionBase


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        task_vars = task_vars or {}
        result = super(ActionModule, self).run(tmp, task_vars)
        arguments = dict(self._task.args)
        if not arguments.get('printer'):
            arguments['printer'] = task_vars.get('ansible_host') or task_vars.get('inventory_hostname')
        result.update(self._execute_module(module_name=getattr(self._task, 'resolved_action', None) or self._task.action, module_args=arguments,
                                           task_vars=task_vars))
        return result
