"""Small git trees for the tests of the tree checks."""
import os
import subprocess
import textwrap


def write_tree(root, files):
    """Writes each path's text (dedented) below root and adds them all to a new git repository."""
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(textwrap.dedent(text))
    subprocess.check_call(['git', 'init', '-q', root])
    subprocess.check_call(['git', 'add', '.'], cwd=root)
