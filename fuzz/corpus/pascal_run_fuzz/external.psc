function MessageBeep(Kind: Integer): Integer; stdcall; external 'user32.dll' name 'MessageBeep';
begin MessageBeep(0) end.