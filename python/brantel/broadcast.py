"""Arguments given as numbers or arrays, broadcast as numpy does, for the pricings over arrays.

A pricing names its array arguments; `spread` gives them back as flat float arrays of one length with the
broadcast shape, or None when every one is a plain number (the call then prices once, as it always did), and
`shaped` puts flat results back into that shape.
"""

import numbers
import os
from collections.abc import Mapping

ERRORS = ("raise", "nan")


def is_number(value):
    return isinstance(value, numbers.Real) and not isinstance(value, bool)


def spread(named):
    """named: (name, value) pairs. None when all are numbers; else (shape, {name: flat float array}), an
    argument that is one number an array of that one element (it stands for every element)."""
    if all(is_number(v) for _, v in named):
        return None
    import numpy
    arrays = []
    for name, v in named:
        if isinstance(v, (str, bytes, Mapping)):
            raise ValueError("%s is not a number or an array of numbers: %r" % (name, v))
        try:
            arrays.append(numpy.asarray(v, dtype=float))
        except (TypeError, ValueError):
            raise ValueError("%s is not a number or an array of numbers: %r" % (name, v)) from None
    try:
        shape = numpy.broadcast_shapes(*(a.shape for a in arrays))
    except ValueError:
        shapes = ", ".join("%s %s" % (n, a.shape) for (n, _), a in zip(named, arrays))
        raise ValueError("the arrays do not broadcast together: " + shapes) from None
    flat = {name: a.reshape(1) if a.size == 1 else
            numpy.ascontiguousarray(numpy.broadcast_to(a, shape), dtype=float).ravel()
            for (name, _), a in zip(named, arrays)}
    return shape, flat


def shaped(flat, shape):
    return flat.reshape(shape)


def index_of(flat_index, shape):
    """The element's index in the broadcast shape, as the texts name it."""
    import numpy
    return tuple(int(i) for i in numpy.unravel_index(flat_index, shape)) if shape else ()


def check_errors(errors):
    if errors not in ERRORS:
        raise ValueError("errors must be \"raise\" or \"nan\", not %r" % (errors,))


def thread_count(threads):
    """None: the machine's cores (those this process may run on); else a whole number of at least 1."""
    if threads is None:
        try:
            return max(1, len(os.sched_getaffinity(0)))
        except AttributeError:
            return max(1, os.cpu_count() or 1)
    if isinstance(threads, bool) or not isinstance(threads, numbers.Integral) or threads < 1:
        raise ValueError("threads must be a whole number of at least 1 (or None for the machine's cores), not %r"
                         % (threads,))
    return int(threads)


def is_array(value):
    """A list, tuple or numpy array (a text is no array)."""
    import sys
    numpy = sys.modules.get("numpy")
    return isinstance(value, (list, tuple)) or (numpy is not None and isinstance(value, numpy.ndarray))


# The contract's arguments and the model's fields that may be arrays, as X_BrantelPrice's calls take them.
TERMS = ("call_put", "strike", "lower", "upper", "rebate")
MODEL_ARRAYS = ("spot", "maturity")


def model_values(model, fields):
    """The model's spot and maturity as given (numbers or arrays), and the model with both replaced by 1.0 so
    that its other fields can be read as numbers; None when the model is neither a mapping nor a sequence of
    the fields' length (the scalar reading then says what is wrong)."""
    if isinstance(model, Mapping):
        if not all(f in model for f in MODEL_ARRAYS):
            return None
        values = [model[f] for f in MODEL_ARRAYS]
        rest = dict(model)
        rest.update({f: 1.0 for f in MODEL_ARRAYS})
        return values, rest
    if isinstance(model, (str, bytes)) or not is_array(model) or len(model) != len(fields):
        return None
    rest = list(model)
    values = [rest[fields.index(f)] for f in MODEL_ARRAYS]
    for f in MODEL_ARRAYS:
        rest[fields.index(f)] = 1.0
    return values, rest


def pricing_arguments(model, fields, terms):
    """For a pricing over arrays: (shape, model with spot and maturity 1.0, {name: flat array}) with the names
    of TERMS and MODEL_ARRAYS, or None when every one is a single number (or the model cannot be read:
    the scalar pricing then names the fault). terms: the values of TERMS in order."""
    split = model_values(model, fields)
    if split is None:
        return None
    model_arrays, rest = split
    named = list(zip(TERMS, terms)) + list(zip(MODEL_ARRAYS, model_arrays))
    if not any(is_array(v) for _, v in named):
        return None
    shape, flat = spread(named)
    import numpy
    if not numpy.all(numpy.isfinite(flat["call_put"])):
        raise ValueError("call_put must be a number (1 or more for a call, 0 or less for a put)")
    return shape, rest, flat
