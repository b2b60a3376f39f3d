// A host exception that nobody catches ends the run.
ShowMessage('before');
Fail('stopped here');
ShowMessage('after');
