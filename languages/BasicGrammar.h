#pragma once
// The grammar of the Basic-like script syntax, one rule per line. As with the
// Pascal grammar the rule index (line number from 0) is how the compiler
// attaches its handlers: never reorder, insert or remove a line. Rule 33
// <push_output> is referenced by no other rule and keeps its place.
//
// `while` (44) and `try` (63) end at a word end (~): without it a call such as
// `TryLock()` or `WhileIdle()` is also tried as the statement's keyword plus
// the rest of the name, re-reading everything after it; a run of such calls
// then took time doubling with every call.

namespace velmora {

inline constexpr const char BasicSyntaxGrammar[] = R"grammar(<program>: [({<uses>|<imports>} )] [( {<globaldecl>|<constdecl>})] [( {<subroutine>|<function>})] <main> 
<main>:[( <statement>[ :])]
<uses>R:uses <id>[( , <id>)][ ;]
<imports>R:imports <id>[( , <id>)][ ;]
<subroutine>:[<subvisibility>~ ]sub <label> {<external>|<inputargs>{ <forward>|[( <statement>[ :])] end sub}}
<function>:[<subvisibility>~ ]function <label> {<external>[ as <argtype>]|<inputargs>[ as <argtype>]{ <forward>|[( <statement>[ :])] end function}}
<subvisibility>:{public|private}
<external>:lib <filename>[ alias <externalName>] [<callingConvention>] <inputargs>
<filename>:$
<externalName>:$
<callingConvention>:{stdcall|safecall|cdecl|pascal|register}
<inputargs>:["(" {<byref>|<byval>}[( , {<byref>|<byval>})] ")"]
<forward>:forward
<byref>:byref~ <id>[ as <argtype>]
<byval>:[byval~] <id>[ as <argtype>]
<argtype>:{@|_}[({@|#|_})]
<vardecl>:dim~ <varlist>[( , <varlist>)]
<constdecl>:const~ <id> "=" <expression>
<varlist>:<id>[( , <id>)][ "as" <argtype>][ "=" <expression>]
<globaldecl>:<globalvisibility>~ <varlist>[( , <varlist>)]
<globalvisibility>:{public|private|dim}
<statement>:{<constdecl>|<vardecl>|<if>|<for>|<do_loop>|<whileend>|<assign>|<try>|<call>|<case>|<exit>|<return>|<with>}
<call>:<id><arg_list><indexing><call_code>[.<call>]
<call_code>:
<data_val>:<id><arg_list><indexing><data_val_code>[.<data_val>]
<data_val_code>:
<data_ref>:<id><arg_list><indexing><data_ref_code>[.<data_ref>]
<data_ref_code>:
<new_call>:"new"~ <id><arg_list><new_call_code>
<new_call_code>:
<arg_list>:[ "(" [<expression> [(, <expression> )]]")"]
<indexing>:[( "[" <expression> [(, <expression> )]"]")]
<assign>R:["set "] <data_ref> = <expression>
<push_output>:
<for>:<for_control>[ step <step>][( <statement>[ :])] next
<for_control>:for <id> = <expression> to <expression>
<step>:[{-|+}](#)[.(#)][e[{-|+}](#)]
<do_loop>:do~ {<test_loop>|<loop_test>}
<test_loop>:<test_loop_expr>[( <statement>[ :])] loop
<test_loop_expr>:{<while>|<until>} <expression>
<loop_test>:[( <statement>[ :])] loop <loop_test_expr>
<loop_test_expr>:{<while>|<until>} <expression>
<while>:while
<until>:until
<whileend>:while~ <whileend_expr>[( <statement>[ :])] end while
<whileend_expr>:<expression>
<if>:{if <expression> <then> [{<elseif>|<else>}] end if|if ^<expression> ^<then_single>[ ^<else_single>]}
<then>:then \( <statement>[ :])
<then_single>:then( ^<statement>[ ^":"])
<elseif>:elseif <expression> <then> [{<elseif>|<else>}]
<else>:else( <statement>[ :])
<else_single>:else( ^<statement>[ ^":"])
<expression>:{[<unary>]{<new_call>|<data_val>|"(" <expression> ")"}|<hex>|<real>|<string>|<vector>}[( <operator> {[<Unary>]{<new_call>|<data_val>|"(" <expression> ")"}|<hex>|<real>|<string>|<vector>})]
<operator>:{"^"|*|/|and~|+|-|or~|"<>"|">="|"<="|"="|">"|"<"|"&"|div~|mod~|xor~|shl~|shr~|is~}
<unary>:{not~ |-|+}
<label>:<id>
<id>:{@|_}[({@|#|_})]
<real>:[{-|+}](#)[<frac>][<exp>]
<hex>:"0x"({#|a|b|c|d|e|f})
<frac>:.(#)
<exp>:e[{-|+}](#)
<string>:$
<vector>:"[" [<expression> [(, <expression> )]]"]"
<try>:try~ <try_statements> {<finally>|<except>} <try_upshot> end[ try][ :]
<finally>:finally
<except>:{catch|except}
<try_statements>:[( <statement>[ :])]
<try_upshot>:[( <statement>[ :])]
<case>:select case <case_expr> <case_branch> end select
<case_expr>:<expression>
<case_branch>:[{case else( <statement>[ :])|case <case_test>[( , <case_test>)] <case_match>[ <case_branch>]}]
<case_test>:<expression>
<case_match>:[( <statement>[ :])]
<exit>:exit {<exit_sub>|<exit_function>|<exit_do>|<exit_for>}
<exit_sub>:sub
<exit_function>:function
<exit_do>:do
<exit_for>:for
<return>:return[ ^<expression>]
<with>:with <with_obj>[( <statement>[ :])] end with
<with_obj>:{<new_call>|<data_val>})grammar";

} // namespace velmora
