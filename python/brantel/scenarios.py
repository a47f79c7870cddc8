"""Market scenarios: bumps of a trade's numbers, and every combination of them.

A bump list such as spot=-10%,0,+10% or v0=0.03,0.04 names one number of the
trade and its values: x% multiplies the number by 1 + x/100, a signed +x or -x
is added to it, 0 leaves it as it is, and an unsigned number replaces it."""

import itertools
from typing import NamedTuple

from .pricing import MODEL_FIELDS

BUMPABLE = MODEL_FIELDS + ("strike", "lower", "upper", "rebate")


class Bump(NamedTuple):
    field: str
    kind: str  # "relative", "shift" or "level"
    amount: float
    text: str  # as it was written

    def apply(self, value):
        if self.kind == "relative":
            return value * (1.0 + self.amount / 100.0)
        if self.kind == "shift":
            return value + self.amount
        return self.amount


def parse_bumps(text):
    """The bumps of one --bump argument, "field=value,value,...", in the order written."""
    field, sep, values = text.partition("=")
    field = field.strip().lower()
    if not sep or not values.strip():
        raise ValueError("--bump %s: write a field, '=' and values, such as spot=-10%%,0,+10%%" % text)
    if field not in BUMPABLE:
        raise ValueError("--bump %s: %r is not a number of the trade; bump one of %s" % (text, field,
                                                                                     ", ".join(BUMPABLE)))
    bumps = []
    for value in values.split(","):
        value = value.strip()
        try:
            if value.endswith("%"):
                bumps.append(Bump(field, "relative", float(value[:-1]), value))
            elif value[:1] in "+-" or float(value) == 0.0:
                bumps.append(Bump(field, "shift", float(value), value))
            else:
                bumps.append(Bump(field, "level", float(value), value))
        except ValueError:
            raise ValueError("--bump %s: %r is not a number, a signed number or a percentage" % (text, value)) \
                from None
    return bumps


def scenarios(bump_texts):
    """Every combination of the bump lists, the first list varying slowest; [()] without bumps."""
    lists = [parse_bumps(t) for t in bump_texts]
    fields = [b[0].field for b in lists]
    for field in set(fields):
        if fields.count(field) > 1:
            raise ValueError("--bump: %s is bumped by more than one list; give all its values in one" % field)
    return list(itertools.product(*lists))


def label(scenario):
    """The scenario column's text, such as "spot=-10% v0=0.03"."""
    return " ".join("%s=%s" % (b.field, b.text) for b in scenario)


def bumped(trade, scenario):
    """A copy of the trade (a dict of brantel.price's arguments) under the scenario."""
    if not scenario:
        return trade
    out = dict(trade, model=list(trade["model"]))
    for b in scenario:
        if b.field in MODEL_FIELDS:
            k = MODEL_FIELDS.index(b.field)
            out["model"][k] = b.apply(out["model"][k])
        else:
            out[b.field] = b.apply(out[b.field])
    return out
