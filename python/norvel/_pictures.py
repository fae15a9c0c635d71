"""Pictures as SVG objects: shown inline by a notebook, saved to files."""

import os
import tempfile


class Picture:
    """An SVG picture drawn by norvel's host/pictures."""

    def __init__(self, svg, kind):
        self.svg = svg
        self.kind = kind

    def _repr_svg_(self):
        return self.svg

    def __str__(self):
        return self.svg

    def __repr__(self):
        return "<norvel.Picture %s, %d bytes of SVG>" % (self.kind, len(self.svg))

    def save(self, path):
        """Writes the SVG to ``path``: to a temporary file beside it, renamed
        into place once whole."""
        folder = os.path.dirname(os.path.abspath(path))
        handle, temporary = tempfile.mkstemp(dir=folder, prefix=".norvel-", suffix=".svg")
        try:
            with os.fdopen(handle, "w", encoding="utf-8") as out:
                out.write(self.svg)
            os.replace(temporary, path)
        except BaseException:
            if os.path.exists(temporary):
                os.unlink(temporary)
            raise
        return path
