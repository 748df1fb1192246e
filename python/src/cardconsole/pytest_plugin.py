# SPDX-License-Identifier: GPL-3.0-or-later
"""pytest fixtures: `cardconsole`, a started Console, and `card_device`, a
Device connected to it. Both end on every way out of a test.

Options come from a marker or from indirect parametrisation:

    @pytest.mark.cardconsole(approved_card="1234567890", pacing="device")
    @pytest.mark.card_device(source_address="127.0.0.2", device_id="07")

    @pytest.mark.parametrize("cardconsole", [{"pacing": "global"}, {"pacing": "device"}], indirect=True)
"""

from __future__ import annotations

import json
from typing import Any, Generator

import pytest

from .console import Console
from .device import Device
from .records import LAST_RECORDS_SHOWN

_console_of_test = pytest.StashKey[Console]()


def pytest_configure(config: pytest.Config) -> None:
    config.addinivalue_line(
        "markers",
        "cardconsole(**options): Console options for the cardconsole fixture "
        "(approved_card, pacing, faults, capture, program, port, language)",
    )
    config.addinivalue_line(
        "markers", "card_device(**options): Device options for the card_device fixture (source_address, device_id, timeout)"
    )


def _options(request: pytest.FixtureRequest, name: str) -> dict[str, Any]:
    options: dict[str, Any] = {}
    marker = request.node.get_closest_marker(name)
    if marker is not None:
        if marker.args:
            raise TypeError(f"the {name} marker takes options by name only, as {name}(approved_card=...)")
        options.update(marker.kwargs)
    options.update(getattr(request, "param", None) or {})
    return options


@pytest.fixture
def cardconsole(request: pytest.FixtureRequest) -> Generator[Console, None, None]:
    """A started headless console on a port of its own, ended after the test."""
    with Console(**_options(request, "cardconsole")) as console:
        request.node.stash[_console_of_test] = console
        yield console


@pytest.fixture
def card_device(request: pytest.FixtureRequest, cardconsole: Console) -> Generator[Device, None, None]:
    """A device connected to `cardconsole`, once the console has logged it."""
    with cardconsole.device(**_options(request, "card_device")) as device:
        yield device


@pytest.hookimpl(hookwrapper=True)  # type: ignore[misc]  # pytest 7's decorator is untyped
def pytest_runtest_makereport(item: pytest.Item, call: pytest.CallInfo[None]) -> Generator[None, Any, None]:
    """A failed test shows the console's last records beside its traceback."""
    outcome = yield
    report = outcome.get_result()
    console = item.stash.get(_console_of_test, None)
    if report.failed and console is not None:
        shown = "\n".join(json.dumps(record, ensure_ascii=False) for record in console.records[-LAST_RECORDS_SHOWN:])
        report.sections.append(("cardconsole: the last records", shown or "(none)"))
