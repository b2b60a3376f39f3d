// A host exception that nobody catches ends the run.
Print('before');
Fail('stopped here');
Print('after');
