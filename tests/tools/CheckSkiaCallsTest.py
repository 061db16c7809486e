#!/usr/bin/env python3
"""check-skia-calls.py on small trees: which declarations it lists and which it lets pass."""
import os
import subprocess
import sys
import tempfile
import unittest

from TreeFixture import write_tree

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'check-skia-calls.py')

HEADER = '''
#pragma once
class SkThing
{
public:
    SkThing() = default;
    explicit SkThing (int v) : fV (v) {}
    ~SkThing();
    int value() const { return fV; }
    void setValue (int v) { fV = v; }
    void setBoth (int a, int b = 0) { fV = a + b; }
    void grow (int by);
    void grow (int by, int times);
    static SkThing Make (int v) { return SkThing (v); }
    int count() const;
    bool operator== (const SkThing& o) const { return fV == o.fV; }
    virtual void draw() {}
    void inner (int x);
    void outer() { inner (1); }

private:
    void hidden();
    int fV = 0;
};
struct SkOther
{
    int count() const { return 0; }
};
inline int SkFree (int x)
{
    return x;
}
'''


class CheckSkiaCallsTest(unittest.TestCase):
    def run_check(self, sources):
        with tempfile.TemporaryDirectory() as root:
            files = dict(sources)
            files['platform/skia/SkThing.h'] = HEADER
            write_tree(root, files)
            r = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
            listed = {line.split(': ', 1)[1] for line in r.stdout.splitlines()}
            return r.returncode, listed

    def test_lists_what_nothing_calls_and_passes_when_all_is_called(self):
        everything = '''
            #include "platform/skia/SkThing.h"
            void use (SkThing& t, SkOther& o)
            {
                t.setValue (t.value() + SkFree (2));
                t.setBoth (1);
                t.grow (1);
                t.grow (1, 2);
                t.draw();
                t.outer();
                SkOther* p = &o;
                p->count();
                SkThing::Make (3).count();
            }
        '''
        rc, listed = self.run_check({'ui/Use.cpp': everything})
        self.assertEqual((rc, listed), (0, set()))

        rc, listed = self.run_check({'ui/Use.cpp': '#include "platform/skia/SkThing.h"\n'})
        self.assertEqual(rc, 1)
        self.assertEqual(listed, {f'{n} has no caller' for n in (
            'SkThing::value', 'SkThing::setValue', 'SkThing::setBoth', 'SkThing::grow', 'SkThing::Make',
            'SkThing::count', 'SkThing::draw', 'SkThing::outer', 'SkOther::count', 'SkFree')})

    def test_a_call_matches_by_argument_count_and_named_class(self):
        rc, listed = self.run_check({'ui/Use.cpp': '''
            void use (SkThing& t)
            {
                t.grow (1, 2);
                t.setBoth (1, 2);
                SkOther::count();
            }
        '''})
        self.assertEqual(sum(1 for l in listed if 'SkThing::grow' in l), 1)  # the one-argument form
        self.assertNotIn('SkThing::setBoth has no caller', listed)
        self.assertIn('SkThing::count has no caller', listed)
        self.assertNotIn('SkOther::count has no caller', listed)

    def test_calls_inside_the_layer_count(self):
        rc, listed = self.run_check({})
        self.assertIn('SkThing::outer has no caller', listed)
        self.assertNotIn('SkThing::inner has no caller', listed)

    def test_own_tests_count_for_observers_only(self):
        rc, listed = self.run_check({'tests/platform/skia/SkThingTest.cpp': '''
            void test (SkThing& t)
            {
                t.setValue (t.value());
                t.count();
                SkFree (SkThing::Make (1).value());
            }
        ''', 'tests/ui/ThingTest.cpp': 'void test (SkThing& t) { t.setBoth (1); }\n'})
        for name in ('SkThing::setValue', 'SkThing::Make', 'SkFree'):
            self.assertIn(f'{name} is called only by its own tests', listed)
        for name in ('value', 'count', 'setBoth'):  # const observers; a UI test's call
            self.assertFalse(any(f'SkThing::{name} ' in l for l in listed), name)

    def test_constructors_operators_and_private_members_are_not_listed(self):
        rc, listed = self.run_check({})
        for name in ('SkThing::SkThing', 'SkThing::~SkThing', 'operator', 'hidden'):
            self.assertFalse(any(name in l for l in listed), name)

    def test_comments_and_strings_are_not_calls(self):
        rc, listed = self.run_check({'ui/Use.cpp': '''
            // t.value ()
            const char* s = "t.count ()";
            /* SkFree (1) */
        '''})
        for name in ('SkThing::value', 'SkThing::count', 'SkFree'):
            self.assertIn(f'{name} has no caller', listed)


if __name__ == '__main__':
    unittest.main()
