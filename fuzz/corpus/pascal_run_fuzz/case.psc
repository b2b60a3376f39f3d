// case with several tests per branch, an else part, and text selectors.
procedure Classify(x);
begin
  case x of
    1, 2: ShowMessage('small');
    3: ShowMessage('three');
    10, 20, 30: ShowMessage('round');
  else
    ShowMessage('other')
  end;
end;

procedure Greet(s);
begin
  case s of
    'hi', 'hello': ShowMessage('greeting');
    'bye': ShowMessage('farewell');
  end;
  ShowMessage('done ' + s);
end;

begin
  Classify(1);
  Classify(2);
  Classify(3);
  Classify(20);
  Classify(7);
  Greet('hello');
  Greet('bye');
  Greet('what');
end.
