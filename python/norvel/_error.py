"""The one exception type of norvel."""

import re

# "name:12: reason" or "name:12:5: reason", as host/core names a file, a line
# and a column
_FILE_LINE = re.compile(r"^(?P<file>.+?):(?P<line>\d+)(?::(?P<column>\d+))?: ")
# "... (line 12)", where a message gives the line after the reason
_LINE_AFTER = re.compile(r"\(line (?P<line>\d+)\)")


class Error(Exception):
    """A failure of norvel: a document that does not load, a refused
    network, patterns that do not fit. ``file``, ``line`` (and for a CSV
    file ``column``) name where the fault lies when the message names it
    (else ``None``)."""

    def __init__(self, message, file=None, line=None, column=None):
        super().__init__(message)
        self.message = message
        self.file = file
        self.line = line
        self.column = column

    @classmethod
    def from_message(cls, message):
        match = _FILE_LINE.match(message)
        if match:
            column = match.group("column")
            return cls(message, match.group("file"), int(match.group("line")), int(column) if column else None)
        # "name: not a complete network document: ... (line 12)"
        after = _LINE_AFTER.search(message)
        colon = message.find(": ")
        if after and colon > 0:
            return cls(message, message[:colon], int(after.group("line")))
        return cls(message)
