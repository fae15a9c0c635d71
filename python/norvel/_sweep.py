"""Many training runs at once."""


class SweepResult:
    pass


def sweep(*args, **kwargs):
    raise NotImplementedError
