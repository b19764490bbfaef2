/*
 * Declares one XML document as a raw string literal, holding two collections. The book collection
 * has three entries and one borrower whose loan refers to entry 3. Entry 1 carries an escaped
 * ampersand, and entries 1 and 3 share a genre written in different letter case. The music
 * collection has one entry. The anonymous namespace and [[maybe_unused]] give each including file
 * its own copy without unused warnings.
 */
#pragma once
// A collection file of a desktop catalogue program: books with a loan, and music.
namespace {

[[maybe_unused]] const char *collectionXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<tellico xmlns="http://periapsis.org/tellico/" syntaxVersion="11">
 <collection title="Мои книги" type="2">
  <entry id="1">
   <title>Анна Каренина</title>
   <authors><author>Толстой</author></authors>
   <publishers><publisher>Эксмо</publisher></publishers>
   <genres><genre>Роман</genre><genre>Классика</genre></genres>
   <comments>Подарок &amp; память</comments>
  </entry>
  <entry id="2">
   <title>Онегин</title>
   <authors><author>Пушкин</author></authors>
  </entry>
  <entry id="3">
   <title>Война и мир</title>
   <authors><author>Толстой</author></authors>
   <genres><genre>роман</genre></genres>
  </entry>
  <borrowers>
   <borrower name="Сидоров" uid="b1">
    <loan uid="l1" entryRef="3" loanDate="2026-11-01" dueDate="2026-11-20"/>
   </borrower>
  </borrowers>
 </collection>
 <collection title="Музыка" type="4">
  <entry id="1"><title>Времена года</title><artists><artist>Вивальди</artist></artists></entry>
 </collection>
</tellico>
)";

} // namespace
